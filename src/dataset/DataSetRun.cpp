#include "dataset/DataSetRun.h"

#include <filesystem>
#include <system_error>

#include "generator/ValueTags.h"
#include "progress/Progress.h"
#include "rtl/Random.h"

using rtl::String;

namespace fs = std::filesystem;

TDataSetRun::TDataSetRun(TProgress& AProgress, TMsgEvent& ACompleteEvent)
    : FProgress(AProgress), FCompleteEvent(ACompleteEvent) {}

TDataSetRun::~TDataSetRun() = default;

void TDataSetRun::Fail(TRunStatus AStatus, const String& AMessage, const String& ATable,
                       const String& AColumn) {
  if (FOutcome.status != TRunStatus::rsCompleted) return;  // the first failure is the one told
  FOutcome.status = AStatus;
  FOutcome.message = AMessage;
  FOutcome.table = ATable;
  FOutcome.column = AColumn;
}

bool TDataSetRun::Prepare(const TDataSetSpec& ASpec) {
  FOutcome = TDataSetOutcome();
  FUsedSeed = FSeed ? *FSeed : ASpec.seed ? *ASpec.seed : rtl::ClockSeed();
  try {
    FGenerator.SetMacroTagLines(ASpec.macroTagLines);
    // The lists are shuffled by a stream of the seed of their own, as a single table's are.
    rtl::SeedStream(FUsedSeed, ~uint64_t{0});
    FGenerator.LoadRotates(ASpec.rotates);
    FGenerator.SetRotateAsPatterns(ASpec.rotateAsPatterns);
    FRows.Prepare(ASpec, FGenerator, FUsedSeed);
  } catch (const EDataSetError& e) {
    Fail(TRunStatus::rsRefused, e.Message(), e.Table(), e.Column());
    return false;
  } catch (const std::exception& e) {
    Fail(TRunStatus::rsFailed, rtl::ErrorText(e));
    return false;
  }
  FPrepared = true;
  return true;
}

const TDataSetOutcome& TDataSetRun::Run(const TDataSetTarget& ATarget,
                                        const TGenerateRun::TPump& APump,
                                        const TTableStart& AOnStart, const TTableDone& AOnDone,
                                        uint32_t AStepMs) {
  if (!FPrepared || FOutcome.status != TRunStatus::rsCompleted) return FOutcome;
  const bool database = ATarget.kind == TDataSetTargetKind::Database;
  const bool json = ATarget.format.FileRows == TFileRows::JSONLines;
  if (!database) {
    std::error_code error;
    fs::create_directories(fs::path(rtl::StringToUtf8(ATarget.folder)), error);
    if (error) {
      Fail(TRunStatus::rsFailed, u"Cannot create folder \"" + ATarget.folder + u"\": " +
                                     rtl::Utf8ToString(error.message()));
      return FOutcome;
    }
  }
  for (int i : FRows.Order()) {
    const TDataSetTable& table = FRows.Table(i);
    TGenerateInputs in = ATarget.format;
    in.Rows = rtl::IntToStr(table.rows);
    in.EvaluatePredefinedTags = true;
    TTableOutcome done;
    done.table = table.spec.name;
    TGenerateMode mode = gmFile;
    if (database) {
      mode = gmSQL;
      in.SQLTableName = table.spec.name;
    } else {
      fs::path file = fs::path(rtl::StringToUtf8(ATarget.folder)) /
                      (rtl::StringToUtf8(table.spec.name) + (json ? ".jsonl" : ".csv"));
      done.file = rtl::Utf8ToString(file.string());
      in.OutputFile = done.file;
    }
    if (AOnStart) AOnStart(table.spec.name, table.rows);
    TGenerateRun run(FGenerator, FProgress, FCompleteEvent);
    run.SetSeed(FUsedSeed);
    run.SetThreads(FThreads);
    run.SetPart(FPartK, FPartN);
    if (FDatabaseOpener) run.SetDatabaseOpener(FDatabaseOpener);
    run.SetTableRows(table.program, FRows.RowsOf(i));
    done.run = run.Execute(in, mode, APump, AStepMs);
    FOutcome.tables.push_back(done);
    if (AOnDone) AOnDone(done);
    if (done.run.Status != TRunStatus::rsCompleted) {
      Fail(done.run.Status, done.run.Message, table.spec.name, done.run.Subject);
      break;
    }
    if (done.run.Broken) {
      FOutcome.broken = true;
      break;
    }
  }
  return FOutcome;
}
