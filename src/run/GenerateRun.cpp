#include "run/GenerateRun.h"

#include <algorithm>
#include <thread>

#include "generator/RowValueGenerator.h"
#include "generator/ValueTags.h"
#include "progress/MsgEvent.h"
#include "progress/Progress.h"
#include "rtl/Random.h"
#include "rtl/SysUtils.h"
#include "run/GenerateRowsThread.h"
#include "run/JSONLinesFormat.h"
#include "run/ProfileOutput.h"
#include "textio/LineWriter.h"

using rtl::String;

namespace {

constexpr char16_t kNoTableNameMessage[] = u"The SQL table name is empty.";
constexpr char16_t kNoOutputFileMessage[] = u"The output file name is empty.";
constexpr char16_t kNoSQLColumnsMessage[] =
    u"Every column is left out by the alias symbol: there is nothing to insert.";
constexpr char16_t kJSONLinesBOMMessage[] = u"JSON Lines are written without a byte-order mark.";

}  // namespace

TGenerateRun::TGenerateRun(TRowValueGenerator& AGenerator, TProgress& AProgress,
                           TMsgEvent& ACompleteEvent)
    : FGenerator(AGenerator), FProgress(AProgress), FCompleteEvent(ACompleteEvent) {}

TGenerateRun::~TGenerateRun() {
  // The worker must be gone before the writer and the lists it uses.
  if (FThread) FThread->WaitFor();
}

void TGenerateRun::Fail(TRunStatus AStatus, const String& AMessage, std::exception_ptr AError) {
  if (FOutcome.Status != TRunStatus::rsCompleted) return;  // the first failure is the one told
  FOutcome.Status = AStatus;
  FOutcome.Message = AMessage;
  FOutcome.Error = AError;
}

void TGenerateRun::Refuse(TRunRefusal AReason, const String& AMessage, const String& ASubject,
                          TRunStatus AStatus, std::exception_ptr AError) {
  if (FOutcome.Status != TRunStatus::rsCompleted) return;
  Fail(AStatus, AMessage, AError);
  FOutcome.Refusal = AReason;
  FOutcome.Subject = ASubject;
}

const std::vector<TColumnType>& TGenerateRun::ColumnTypes() const {
  return FTableProgram ? FTableShape.types : FGRS.program->ColumnTypes();
}

int TGenerateRun::DefaultThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

TDatabaseRequest TGenerateRun::TableRequest(const TOutputDescription& AOutput,
                                            const std::vector<size_t>& AWritten) const {
  TDatabaseRequest request;
  request.Kind = AOutput.database;
  request.Location = AOutput.location;
  request.Table = AOutput.table;
  request.Columns = FGRS.program->ColumnNames();
  request.Written = AWritten;
  request.Types = ColumnTypes();
  request.PrimaryKey = FTableShape.primaryKey;
  request.ForeignKeys = FTableShape.foreignKeys;
  return request;
}

bool TGenerateRun::CheckJSONKeys(const std::vector<size_t>& AWritten) {
  const std::vector<String>& names = FGRS.program->ColumnNames();
  // Compared as written: a lone surrogate becomes U+FFFD, so names that differ only there
  // are the same key.
  std::vector<std::string> keys;
  for (size_t i : AWritten) keys.push_back(rtl::StringToUtf8(names[i]));
  for (size_t k = 0; k < AWritten.size(); ++k) {
    for (size_t j = 0; j < k; ++j) {
      if (keys[j] == keys[k]) {
        // Readers keep one of two equal keys and drop the other value without a word.
        Refuse(TRunRefusal::RepeatedJSONKey,
               u"Column name \"" + names[AWritten[k]] +
                   u"\" is written twice: the keys of JSON Lines must differ.",
               names[AWritten[k]]);
        return false;
      }
    }
  }
  return true;
}

bool TGenerateRun::Prepare(const TGenerateInputs& AForm, TGenerateMode AMode) {
  TRunDescription run;
  String problem;
  if (!DescribeRun(AForm, AMode, run, problem)) {
    FPrepared = true;
    Refuse(TRunRefusal::RowCount, problem, AForm.Rows, TRunStatus::rsInvalidInput);
    return false;
  }
  return Prepare(run);
}

bool TGenerateRun::Prepare(const TRunDescription& ARun) {
  FPrepared = true;
  FGRS = TGenerateRowsSettings();
  const TOutputDescription& out = ARun.output;
  FOutputKind = out.kind;
  // A run made only for its profile writes no file and loads no database.
  const bool profileOnly = FProfile != nullptr && !FProfileWritesRows;
  FLoadsDatabase = out.kind == TOutputKind::Database && !profileOnly;
  const bool json = out.kind == TOutputKind::JSONLines;
  const bool sqlText = out.IsSQL() && !FLoadsDatabase;
  const bool toFile = out.kind == TOutputKind::Delimited || json;
  TRowFormatSettings format;
  format.sql = out.IsSQL();
  format.sqlTable = out.table;
  format.sqlNameQuotes = out.nameQuotes;
  if (ARun.dataSet.tables.size() != 1) {
    Fail(TRunStatus::rsFailed, u"A run makes one table.");
    return false;
  }
  FGRS.nRows = std::max<int64_t>(0, ARun.Table().rows);
  if (sqlText && out.rowsPerStatement < 1) {
    Refuse(TRunRefusal::RowsPerStatement, kSQLBatchMessage, {}, TRunStatus::rsInvalidInput);
    return false;
  }
  FBatch = sqlText ? out.rowsPerStatement : 1;
  format.sqlBatch = FBatch;
  format.sqlLastRow = FGRS.nRows;
  FPlainSQL = FBatch == 1 && !out.createTable && !out.transaction;
  format.delimiter = out.delimiter;
  if (out.IsSQL() && format.sqlTable.empty()) {
    Refuse(TRunRefusal::NoTableName, kNoTableNameMessage);
    return false;
  }
  if (sqlText) {
    const String problem = SQLNameProblem(format.sqlTable, true, TNameTarget::SQLText);
    if (!problem.empty()) {
      Refuse(TRunRefusal::TableName, problem, format.sqlTable);
      return false;
    }
  }
  format.quote = out.quote;
  format.quoteText = out.quoteText;
  FWriteHeader = out.header && !out.IsSQL() && !json;
  if (toFile && out.file.empty() && !profileOnly) {
    Refuse(TRunRefusal::NoOutputFile, kNoOutputFileMessage);
    return false;
  }
  if (json && out.byteOrderMark) {
    Refuse(TRunRefusal::JSONLinesWithBOM, kJSONLinesBOMMessage);
    return false;
  }
  // Statements of several rows are never cut by a part: each part holds whole statements.
  BatchPartRange(FGRS.nRows, FBatch, FPartK, FPartN, FGRS.firstRow, FGRS.partRows);
  FWriteHeader = FWriteHeader && FPartK == 1;
  if (ARun.dataSet.seed) SetSeed(*ARun.dataSet.seed);
  if (!FSeedGiven) FSeed = rtl::ClockSeed();
  FGRS.seed = FSeed;
  FGRS.threads = FThreads;

  try {
    // Everything that can fail on the user's input happens before the writer is made,
    // so a refused or failed run leaves an existing output file as it was.
    format.aliasText = out.aliasSymbol;
    format.aliasSymbol = !format.aliasText.empty();
    try {
      if (FTableProgram) {
        FGRS.program = FTableProgram;
        FGRS.rows = FTableRows;
      } else {
        FGenerator.SetMacroTagLines(ARun.dataSet.macroTagLines);
        // The lists are shuffled by a stream of the run's seed of their own.
        rtl::SeedStream(FSeed, ~uint64_t{0});
        FGenerator.LoadRotates(ARun.dataSet.rotates);
        FGenerator.SetRotateAsPatterns(ARun.dataSet.rotateAsPatterns);
        FGenerator.SetEvaluatePredefinedTags(ARun.evaluateTags);
        FGRS.program = FGenerator.Compile(ARun.Table().columns, true, nullptr, FSeed);
      }
      String uniqueColumn;
      const String uniqueProblem = FGRS.program->UniqueRowsProblem(FGRS.nRows, uniqueColumn);
      if (!uniqueProblem.empty()) {
        Refuse(TRunRefusal::UniqueValues, uniqueProblem, uniqueColumn, TRunStatus::rsInvalidInput);
        return false;
      }
    } catch (const EMacroExpansionTooLong& e) {
      Refuse(TRunRefusal::MacroTooLong, e.Message(), e.Tag(), TRunStatus::rsInvalidInput,
             std::current_exception());
      return false;
    } catch (const EBadTagParameters& e) {
      Refuse(TRunRefusal::TagParameters, e.Message(), e.Where(), TRunStatus::rsInvalidInput,
             std::current_exception());
      return false;
    }
    // The header line does not depend on the line break; the rows' format is made again
    // once the writer says which break it writes.
    const std::vector<String>& names = FGRS.program->ColumnNames();
    FFormat = std::make_unique<TRowFormat>(format, names, std::string());
    FHeaderLine = FFormat->HeaderLine();
    if (out.IsSQL() && FFormat->WrittenCount() == 0) {
      Refuse(TRunRefusal::NoWrittenColumns, kNoSQLColumnsMessage);
      return false;
    }
    std::vector<size_t> written;
    for (size_t i = 0; i < names.size(); ++i)
      if (IsWrittenColumn(names[i], format.aliasSymbol, format.aliasText)) written.push_back(i);
    if (json && !CheckJSONKeys(written)) return false;
    // The table SQL text creates: its written columns, their types, and keys by their place
    // among them (a key on a column that is not written raises, as for a database).
    TCreatedTable created;
    if (sqlText && out.createTable) created = CreatedTableOf(TableRequest(out, written));
    for (size_t i = 0; sqlText && i < written.size(); ++i) {
      const String problem = SQLNameProblem(names[written[i]], false, TNameTarget::SQLText);
      if (!problem.empty()) {
        Refuse(TRunRefusal::ColumnName, problem, names[written[i]]);
        return false;
      }
    }

    if (FProfile) {
      std::vector<std::string> profiled;
      for (size_t i : written) profiled.push_back(rtl::StringToUtf8(names[i]));
      FProfile->Reset(profiled);
      FProfileFormat = std::make_unique<TProfileRecordFormat>(written, nullptr);
      FProfileSink = std::make_unique<TProfileSink>(*FProfile, nullptr);
      if (!FProfileWritesRows) {
        // Only the profile: nothing is opened or written.
        FGRS.format = FProfileFormat.get();
        FGRS.sink = FProfileSink.get();
        return true;
      }
    }

    if (FLoadsDatabase) {
      String problem = SQLNameProblem(out.table, true, TNameTarget::Database);
      if (problem.empty()) problem = TemporaryTableProblem(out.table, out.database);
      if (!problem.empty()) {
        Refuse(TRunRefusal::TableName, problem, out.table);
        return false;
      }
      for (size_t i : written) {
        problem = SQLNameProblem(names[i], false, TNameTarget::Database);
        if (!problem.empty()) {
          Refuse(TRunRefusal::ColumnName, problem, names[i]);
          return false;
        }
      }
      if (!FDatabaseOpener) {
        Fail(TRunStatus::rsFailed, kNoDatabaseMessage);
        return false;
      }
      FDatabase = FDatabaseOpener(TableRequest(out, written));
      FGRS.format = &FDatabase->Encoder();
      FGRS.sink = FDatabase.get();
      return true;
    }

    if (toFile || (out.IsSQL() && FWriterFactory)) {
      if (FWriterFactory) {
        FWriter = FWriterFactory();
      } else {
        // A regular file is written through a temporary file that replaces it only when
        // the run ends, so a failed or killed run leaves the old file as it was.
        FWriter = std::make_unique<TLineWriter>(out.file, TLineWriter::Replacing);
      }
      // A .gz or .zst file compresses on as many threads as make the rows.
      FWriter->SetCompressionThreads(FThreads);
      // Like the header, the byte-order mark starts the whole output: only part 1 has it.
      FWriter->SetWriteBOM(out.byteOrderMark && FPartK == 1);
      if (out.lineEnds == TLineEnds::Unix) FWriter->SetLineBreak(u"\n");
    } else {
      if (FCollectLimit > 0) {
        // The lines: one per row (per statement of several rows), and a few around them.
        const int64_t lines = FGRS.partRows / FBatch + (FGRS.partRows % FBatch != 0) + 4;
        const int64_t least =
            TLineStore::BytesFor(lines, TLineStore::kMinLineBytes + FCollectLineOverhead);
        if (least > FCollectLimit) {
          constexpr int64_t kMiB = 1024 * 1024;
          Refuse(
              TRunRefusal::RowsDoNotFit,
              rtl::Format(u"The rows do not fit in memory: %d rows need at least %d MB, and %d MB "
                          u"are free for them. Write them to a file, or make fewer rows.",
                          {FGRS.partRows, least / kMiB, FCollectLimit / kMiB}));
          return false;
        }
        FCollected.SetMemoryLimit(FCollectLimit, lines, FCollectLineOverhead);
      }
      FWriter = std::make_unique<TLineWriter>(FCollected, false);
    }
    FFormat = std::make_unique<TRowFormat>(format, names, FWriter->LineBreakBytes());
    if (json) {
      FJSONFormat = std::make_unique<TJSONLinesFormat>(names, written, FWriter->LineBreakBytes(),
                                                       ColumnTypes());
      FGRS.format = FJSONFormat.get();
    } else {
      FGRS.format = FFormat.get();
    }
    FGRS.outLines = FWriter.get();
    if (FProfile) {
      // Each row is made as the format makes it and counted into the profile.
      FProfileLines = std::make_unique<TLineSink>(*FWriter);
      FProfileFormat = std::make_unique<TProfileRecordFormat>(written, FGRS.format);
      FProfileSink = std::make_unique<TProfileSink>(*FProfile, FProfileLines.get());
      FGRS.format = FProfileFormat.get();
      FGRS.sink = FProfileSink.get();
    }
    if (FWriteHeader) FWriter->WriteLine(FHeaderLine);
    if (sqlText) {
      // The whole run's first and last lines: in the first part and in the last part.
      if (FPartK == 1 && out.createTable)
        FWriter->WriteLine(SQLCreateTableText(format.sqlTable, created.columns,
                                              format.sqlNameQuotes, created.types,
                                              created.primaryKey, created.foreignKeys));
      if (FPartK == 1 && out.transaction) FWriter->WriteLine(SQLBeginText(format.sqlNameQuotes));
      if (FPartK == FPartN && out.transaction) FEpilogue = SQLCommitText(format.sqlNameQuotes);
    }
  } catch (const std::exception& e) {
    Fail(TRunStatus::rsFailed, rtl::ErrorText(e), std::current_exception());
    return false;
  }
  return true;
}

void TGenerateRun::Start() {
  if (!FPrepared || FOutcome.Status != TRunStatus::rsCompleted || FStarted) return;
  FProgress.SetMin(0);
  FProgress.SetMax(FGRS.partRows);
  FProgress.StartProgress();
  FCompleteEvent.ResetEvent();
  try {
    FThread = std::make_unique<TGenerateRowsThread>([this] { GenerateRows(FGRS, FProgress); },
                                                    FCompleteEvent);
    FStarted = true;
  } catch (const std::exception& e) {
    Fail(TRunStatus::rsFailed, rtl::ErrorText(e), std::current_exception());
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
  bool replacing = false, replacesFile = false;  // the writer's, once it is gone
  if (FDatabase) {
    // Complete rows are kept, after a Break too; a failure anywhere undoes them all.
    if (FStarted && FOutcome.Status == TRunStatus::rsCompleted) {
      try {
        FDatabase->Commit();
        FOutcome.LoadedInto = FDatabase->TargetText();
      } catch (const rtl::Exception& e) {
        Fail(TRunStatus::rsFailed, e.Message(), std::current_exception());
      }
    }
    if (FOutcome.LoadedInto.empty()) FDatabase->Rollback();
    FGRS.sink = nullptr;
    FGRS.format = nullptr;
    FDatabase.reset();
  }
  if (FWriter) {
    // A temporary file that would have replaced the output (a file that existed, or none):
    // its rows never reach it.
    replacing = !FWriter->TempFileName().empty();
    replacesFile = replacing && FWriter->ReplacesFile();
    if (FOutcome.Status == TRunStatus::rsCompleted) {
      try {
        // SQL text's COMMIT ends what the rows began; a Break keeps the complete rows: the
        // file is replaced by them.
        if (FStarted && !FEpilogue.empty()) FWriter->WriteLine(FEpilogue);
        FWriter->Close();
      } catch (const rtl::Exception& e) {
        Fail(TRunStatus::rsFailed, e.Message(), std::current_exception());
      }
    } else {
      FWriter->Abandon();
    }
    FWriter.reset();
  }
  FGRS.outLines = nullptr;
  if (FProfile) {
    FGRS.sink = nullptr;
    FGRS.format = nullptr;
  }
  FProgress.EndProgress();
  // After a failure only what the target took in full counts as written: nothing when the
  // rows went to a temporary file, which is gone and the old file kept, or to a database,
  // whose transaction keeps nothing then.
  const bool failed = FOutcome.Status == TRunStatus::rsFailed;
  FOutcome.RowsDiscarded = failed && replacing;
  FOutcome.OldFileKept = failed && replacesFile;
  FOutcome.Rows = !FStarted ? 0
                  : failed  ? (replacing || FLoadsDatabase ? 0 : FGRS.rowsFlushed)
                            : FProgress.Position();
  FOutcome.Broken = broken && FOutcome.Status == TRunStatus::rsCompleted;
  if (FOutcome.Status == TRunStatus::rsCompleted) {
    if (FProfile && !FProfileWritesRows) {
      FOutcome.CompletionText = u"Completed. ";
      rtl::AppendInt(FOutcome.CompletionText, FOutcome.Rows);
      FOutcome.CompletionText += u" rows profiled.";
    } else if (FLoadsDatabase) {
      FOutcome.CompletionText = u"Completed. ";
      rtl::AppendInt(FOutcome.CompletionText, FOutcome.Rows);
      FOutcome.CompletionText += u" rows loaded into " + FOutcome.LoadedInto + u".";
    } else if (FOutputKind == TOutputKind::Delimited || FOutputKind == TOutputKind::JSONLines) {
      FOutcome.CompletionText = u"Completed. ";
      rtl::AppendInt(FOutcome.CompletionText, FOutcome.Rows);
      FOutcome.CompletionText += u" rows generated.";
    } else if (FOutputKind == TOutputKind::SQLText && FPlainSQL) {
      FOutcome.CompletionText = rtl::IntToStr(FOutcome.Rows);
      FOutcome.CompletionText += u" SQL statements generated.";
    } else if (FOutputKind == TOutputKind::SQLText) {
      // A part starts with a statement, so its rows fill whole statements but the last.
      const int64_t statements = FOutcome.Rows / FBatch + (FOutcome.Rows % FBatch != 0 ? 1 : 0);
      FOutcome.CompletionText = rtl::IntToStr(FOutcome.Rows);
      FOutcome.CompletionText += u" rows generated in ";
      rtl::AppendInt(FOutcome.CompletionText, statements);
      FOutcome.CompletionText += u" INSERT statements.";
    }
  }
  return FOutcome;
}

const TRunOutcome& TGenerateRun::RunPrepared(bool APrepared, const TPump& APump, uint32_t AStepMs) {
  if (APrepared) {
    Start();
    Wait(APump, AStepMs);
  }
  return Finish();
}

const TRunOutcome& TGenerateRun::Execute(const TRunDescription& ARun, const TPump& APump,
                                         uint32_t AStepMs) {
  return RunPrepared(Prepare(ARun), APump, AStepMs);
}

const TRunOutcome& TGenerateRun::Execute(const TGenerateInputs& AForm, TGenerateMode AMode,
                                         const TPump& APump, uint32_t AStepMs) {
  return RunPrepared(Prepare(AForm, AMode), APump, AStepMs);
}
