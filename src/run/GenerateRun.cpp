#include "run/GenerateRun.h"

#include "generator/QuorvaneUnit.h"
#include "progress/uMsgEvent.h"
#include "progress/uProgress.h"
#include "rtl/SysUtils.h"
#include "run/GenerateRowsThread.h"
#include "textio/uLineReaderWriter.h"

using rtl::String;

TGenerateRun::TGenerateRun(TQuorvane& AQuorvane, TProgress& AProgress, TMsgEvent& ACompleteEvent)
    : FQuorvane(AQuorvane), FProgress(AProgress), FCompleteEvent(ACompleteEvent) {}

TGenerateRun::~TGenerateRun() {
  // The worker must be gone before the writer and the lists it uses.
  if (FThread) FThread->WaitFor();
}

bool TGenerateRun::ModeFromPage(int APage, TGenerateMode& AMode) {
  switch (APage) {
    case pgList: AMode = gmList; return true;
    case pgFile: AMode = gmFile; return true;
    case pgSQL: AMode = gmSQL; return true;
    default: return false;
  }
}

TSQLNameQuotes TGenerateRun::NameQuotesFrom(bool AEscapeNames, int AItemIndex) {
  if (!AEscapeNames) return qNone;
  switch (AItemIndex) {
    case sqBackticks: return qBackticks;
    case sqSquareBrackets: return qSquareBrackets;
    default: return qDoubleQuotes;
  }
}

String TGenerateRun::ExpandDelimiter(const String& AText) {
  return rtl::StringReplace(AText, u"^t", u"\t", rtl::rfReplaceAll | rtl::rfIgnoreCase);
}

void TGenerateRun::Fail(TRunStatus AStatus, const String& AMessage, std::exception_ptr AError) {
  if (FOutcome.Status != TRunStatus::rsCompleted) return;  // the first failure is the one told
  FOutcome.Status = AStatus;
  FOutcome.Message = AMessage;
  FOutcome.Error = AError;
}

void TGenerateRun::BuildColumns(const TGenerateInputs& AInputs) {
  FColumns.Clear();
  for (int i = 0; i < AInputs.Columns.Count(); ++i) {
    const String& line = AInputs.Columns.Get(i);
    const size_t eq = line.find(u'=');
    if (eq == String::npos || eq == 0) continue;  // no name: no column
    String value = line.substr(eq + 1);
    FQuorvane.ProcessMacroses(value, true);
    String column = line.substr(0, eq + 1);
    column += value;
    FColumns.Add(column);
  }
}

void TGenerateRun::BuildHeaderLine() {
  FHeaderLine.clear();
  bool first = true;
  for (int i = 0; i < FColumns.Count(); ++i) {
    const String& line = FColumns.Get(i);
    const rtl::StringView name = rtl::StringView(line).substr(0, line.find(u'='));
    if (!IsWrittenColumn(name, FGRS.bAliasSymbol, FGRS.sAliasSymbol)) continue;
    if (!first) FHeaderLine += FGRS.sDelimiter;
    first = false;
    AppendQuotedValue(FHeaderLine, name, FGRS.bQuote, FGRS.sQuote, FGRS.sDoubleQuote);
  }
}

bool TGenerateRun::Prepare(const TGenerateInputs& AInputs, TGenerateMode AMode) {
  FPrepared = true;
  FGRS = TGenerateRowsSettings();
  FGRS.mode = AMode;
  FGRS.sSQLTableName = AInputs.SQLTableName;
  FGRS.qSQLNameQuotes = NameQuotesFrom(AInputs.SQLEscapeNames, AInputs.SQLQuotes);
  try {
    FGRS.nRows = rtl::StrToInt(AInputs.Rows);
  } catch (const rtl::EConvertError& e) {
    Fail(TRunStatus::rsInvalidInput, e.Message(), std::current_exception());
    return false;
  }
  FGRS.sDelimiter = ExpandDelimiter(AInputs.Delimiter);
  if (AMode == gmSQL) {
    if (FGRS.sSQLTableName.empty()) {
      Fail(TRunStatus::rsRefused, kNoTableNameMessage);
      return false;
    }
    FGRS.bQuote = true;
    FGRS.sQuote.assign(1, u'\'');
  } else {
    FGRS.bQuote = AInputs.QuoteValues;
    FGRS.sQuote = AInputs.QuoteChar;
  }
  FGRS.sDoubleQuote = FGRS.sQuote + FGRS.sQuote;
  FWriteHeader = AInputs.WriteHeader && AMode != gmSQL;
  if (AMode == gmFile && AInputs.OutputFile.empty()) {
    Fail(TRunStatus::rsRefused, kNoOutputFileMessage);
    return false;
  }

  try {
    // Everything that can fail on the user's input happens before the writer is made,
    // so a refused or failed run leaves an existing output file as it was.
    FQuorvane.SetMacroses(AInputs.Macroses);
    FQuorvane.LoadRotates(AInputs.Rotates);
    FQuorvane.SetRotateRegExp(AInputs.RotateRegExp);
    FQuorvane.SetPredefinedMacroses(AInputs.PredefinedMacroses);
    FGRS.sAliasSymbol = AInputs.UseAliasSymbol ? AInputs.AliasSymbol : String();
    FGRS.bAliasSymbol = !FGRS.sAliasSymbol.empty();
    BuildColumns(AInputs);
    FGRS.bProcessMacroses = false;
    BuildHeaderLine();

    if (AMode == gmFile || (AMode == gmSQL && FWriterFactory)) {
      if (FWriterFactory) {
        FWriter = FWriterFactory();
      } else {
        FWriter = std::make_unique<TLineWriter>(AInputs.OutputFile, false);
      }
      FWriter->SetWriteBOM(AInputs.OutFileFormat == ffUTF8BOM);
      if (AInputs.OutFileEndings == feUnix) FWriter->SetLineBreak(u"\n");
    } else {
      FWriter = std::make_unique<TLineWriter>(FCollected, false);
    }
    FGRS.outLines = FWriter.get();
    FGRS.lstColumns = &FColumns;
    FGRS.lstValues = &FValues;
    if (FWriteHeader) FWriter->WriteLine(FHeaderLine);
  } catch (const rtl::Exception& e) {
    Fail(TRunStatus::rsFailed, e.Message(), std::current_exception());
    return false;
  } catch (const std::exception& e) {
    Fail(TRunStatus::rsFailed, rtl::Utf8ToString(e.what()), std::current_exception());
    return false;
  }
  return true;
}

void TGenerateRun::Start() {
  if (!FPrepared || FOutcome.Status != TRunStatus::rsCompleted || FStarted) return;
  FProgress.SetMin(0);
  FProgress.SetMax(FGRS.nRows);
  FProgress.StartProgress();
  FCompleteEvent.ResetEvent();
  try {
    FThread = std::make_unique<TGenerateRowsThread>(
        [this] { GenerateRows(FGRS, FQuorvane, FProgress); }, FCompleteEvent);
    FStarted = true;
  } catch (const std::exception& e) {
    Fail(TRunStatus::rsFailed, rtl::Utf8ToString(e.what()), std::current_exception());
  }
}

void TGenerateRun::Wait(const TPump& APump, uint32_t AStepMs) {
  if (!FStarted) return;
  while (FCompleteEvent.MsgWaitFor(AStepMs) == wrTimeout)
    if (APump) APump();
}

const TRunOutcome& TGenerateRun::Finish() {
  if (FFinished) return FOutcome;
  FFinished = true;
  if (FThread) {
    FThread->WaitFor();
    if (FThread->Failed()) Fail(TRunStatus::rsFailed, FThread->ErrorMessage(), FThread->Error());
  }
  const bool broken = FStarted && FProgress.Terminated();
  if (FWriter) {
    try {
      FWriter->Close();
    } catch (const rtl::Exception& e) {
      Fail(TRunStatus::rsFailed, e.Message(), std::current_exception());
    }
    FWriter.reset();
  }
  FGRS.outLines = nullptr;
  FProgress.EndProgress();
  FOutcome.Rows = FStarted ? FProgress.Position() : 0;
  FOutcome.Broken = broken && FOutcome.Status == TRunStatus::rsCompleted;
  if (FOutcome.Status == TRunStatus::rsCompleted) {
    if (FGRS.mode == gmFile) {
      FOutcome.CompletionText = u"Completed. ";
      rtl::AppendInt(FOutcome.CompletionText, FOutcome.Rows);
      FOutcome.CompletionText += u" rows generated.";
    } else if (FGRS.mode == gmSQL) {
      FOutcome.CompletionText = rtl::IntToStr(FOutcome.Rows);
      FOutcome.CompletionText += u" SQL statements generated.";
    }
  }
  return FOutcome;
}

const TRunOutcome& TGenerateRun::Execute(const TGenerateInputs& AInputs, TGenerateMode AMode,
                                         const TPump& APump, uint32_t AStepMs) {
  if (Prepare(AInputs, AMode)) {
    Start();
    Wait(APump, AStepMs);
  }
  return Finish();
}
