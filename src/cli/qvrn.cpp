// qvrn: one generation run without a window. Starts from the main window's designed
// defaults (or a settings file, which brings its page: what the window would run), applies
// the options, and writes the rows to standard output or a file exactly as the desktop
// program's file mode does (delimited text or JSON Lines), or SQL statements, or loads
// them into an SQLite or PostgreSQL table.
//
//   qvrn -n 3 -c 'id=%%ROW%%' -c 'name=[A-Z][a-z]{3,8}' --eol unix
//   qvrn -s my.ini --sql people --sql-quotes double -o people.sql
//   qvrn -s ~/.config/Quorvane/qvrn.ini --set people -n 100000 --sql people --postgres 'dbname=test'
//   qvrn --check -c 'phone=\d{3}'      (warns: \d is a literal d here)
//   qvrn -n 100000 -c 'amount=%%NUM:0.00,999.99%%' --profile   (what the columns hold)
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "cli/CommandOptions.h"
#include "cli/RunRefusalText.h"
#include "dataset/DataSetCheck.h"
#include "dataset/DataSetFile.h"
#include "dataset/DataSetRun.h"
#include "dataset/DataSetWrite.h"
#include "db/DatabaseOutputs.h"
#include "generator/BuiltinLists.h"
#include "generator/PatternHelp.h"
#include "generator/RowValueGenerator.h"
#include "infer/InferPatterns.h"
#include "infer/ProfileCompare.h"
#include "infer/RecordReader.h"
#include "infer/SourceTables.h"
#include "profile/DataProfile.h"
#include "profile/ProfileReport.h"
#include "progress/MsgEvent.h"
#include "progress/Progress.h"
#include "rtl/DateTime.h"
#include "rtl/FileReplace.h"
#include "rtl/Random.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Version.h"
#include "run/GenerateRun.h"
#include "run/InputCheck.h"
#include "textio/LineWriter.h"

namespace {

using qvrn::MakeInputs;
using qvrn::Options;
using qvrn::ParsePart;
using qvrn::ParseSeed;
using qvrn::UsageError;
using rtl::String;

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

// Set by the first Ctrl+C, which acts as Break. The handler runs on whichever thread the
// signal meets, a worker's too: an atomic, which every thread sees.
std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The first Ctrl+C lets the run finish its row and end as Break does. A second one, or
// SIGTERM or SIGHUP (logout, shutdown, kill, a job manager's stop), ends the program at
// once, also when a write is blocked on a stalled pipe or database: the temporary file goes
// and the old output file stays as it was.
void OnSignal(int ASignal) {
  if (ASignal == SIGINT && !gInterrupted.exchange(true)) return;
  rtl::RemoveTemporaryFilesAndDie(ASignal);
}

void Say(const std::string& text) {
  std::string line = "qvrn: " + text + "\n";
  std::fputs(line.c_str(), stderr);
}

void Say(const String& text) { Say(rtl::StringToUtf8(text)); }

// Console stand-in for a label: keeps its caption for the progress line.
class ConsoleLabel : public TProgressLabel {
 public:
  void SetVisible(bool v) override { FVisible = v; }
  bool Visible() const override { return FVisible; }
  void SetEnabled(bool v) override { FEnabled = v; }
  bool Enabled() const override { return FEnabled; }
  void SetCaption(const String& c) override { FCaption = c; }
  const String& Caption() const { return FCaption; }

 private:
  bool FVisible = false, FEnabled = true;
  String FCaption;
};

// The progress line on standard error: rows, percent, elapsed time, rows per second and,
// when the row count is known, the time left. On a terminal one line is redrawn in place;
// anywhere else (a file, a pipe, a dumb terminal) each update is a plain line of its own,
// without control codes, so a log stays readable.
class ProgressLine {
 public:
  ProgressLine(TProgress& p, bool AInPlace) : FProgress(p), FInPlace(AInPlace) {
    p.SetElapsedLabel(&FElapsed);
    p.SetProcessedLabel(&FProcessed);
    p.SetProgressLabel(&FPercent);
    p.SetUpdatePeriod(1000);
    p.OnDisplay = [this](TProgress&) { Print(); };
  }
  void Print() {
    if (FProgress.Terminated() && FProgress.EndTime() != 0) return;
    const int64_t ms = rtl::MilliSecondsBetween(rtl::Now(), FProgress.StartTime());
    // The display at the start says nothing yet; a plain line is written only with news.
    if (!FInPlace && FProgress.Processed() == 0 && ms < 1000) return;
    const int64_t rate = ms > 0 ? FProgress.Processed() * 1000 / ms : 0;
    std::string line = rtl::StringToUtf8(FProcessed.Caption()) + " rows  " +
                       rtl::StringToUtf8(FPercent.Caption()) + "  " +
                       rtl::StringToUtf8(FElapsed.Caption()) + "  " + std::to_string(rate) +
                       " rows/s";
    const int64_t left = FProgress.RemainingSeconds();
    if (left >= 0) line += "  " + rtl::StringToUtf8(TProgress::FormatElapsed(left)) + " left";
    line = FInPlace ? "\r\033[K" + line : "qvrn: " + line + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    FShown = true;
  }
  void Clear() {
    if (FShown && FInPlace) std::fputs("\r\033[K", stderr);
    FShown = false;
  }

 private:
  TProgress& FProgress;
  const bool FInPlace;
  ConsoleLabel FElapsed, FProcessed, FPercent;
  bool FShown = false;
};

// A terminal that takes the control codes which redraw a line in place.
bool InPlaceTerminal(int fd) {
  if (!::isatty(fd)) return false;
  const char* term = std::getenv("TERM");
  return term == nullptr || std::string(term) != "dumb";
}

bool IsBrokenPipe(const std::exception_ptr& e) {
  if (!e) return false;
  try {
    std::rethrow_exception(e);
  } catch (const rtl::EBrokenPipeError&) {
    return true;
  } catch (...) {
    return false;
  }
}

// --lists: each built-in list with its count of entries.
int PrintLists() {
  std::string text;
  for (rtl::StringView name : kBuiltinListNames) {
    const rtl::TStringList* lines = FindBuiltinList(name);
    char count[32];
    std::snprintf(count, sizeof count, "%d", lines ? lines->Count() : 0);
    std::string line = rtl::StringToUtf8(name);
    line.resize(std::max<size_t>(line.size() + 1, 14), ' ');
    text += line + count + "\n";
  }
  std::fputs(text.c_str(), stdout);
  return kExitOk;
}

// --help-patterns: the pattern language and the predefined tags.
int PrintPatternHelp() {
  std::fputs(rtl::StringToUtf8(PatternHelpText()).c_str(), stdout);
  return kExitOk;
}

// --check: one warning per line on standard output; exit 1 when there is one.
int CheckInputs(const Options& o) {
  const std::vector<TPatternWarning> warnings = CheckGenerateInputs(MakeInputs(o));
  std::string text;
  for (const TPatternWarning& w : warnings) text += rtl::StringToUtf8(w.Text()) + "\n";
  std::fputs(text.c_str(), stdout);
  if (warnings.empty() && !o.quiet) Say(std::string("No warnings."));
  return warnings.empty() ? kExitOk : kExitFailure;
}

// A run says what the check finds before it starts, and runs all the same.
void WarnAboutInputs(const TGenerateInputs& in) {
  for (const TPatternWarning& w : CheckGenerateInputs(in)) Say(u"warning: " + w.Text());
}

// Writes text to the file (replaced whole) or, for "-", to standard output.
void WriteText(const String& AFile, const std::string& AText) {
  if (AFile == u"-") {
    std::unique_ptr<rtl::THandleStream> out = rtl::THandleStream::StdOutput();
    out->WriteBuffer(AText.data(), static_cast<int64_t>(AText.size()));
    out->FlushBuffer();
  } else {
    TLineWriter writer(AFile, TLineWriter::Replacing);
    const auto end = static_cast<uint32_t>(AText.size());
    writer.WriteEncodedLines(AText, &end, 1);
    writer.Close();
  }
}

// Writes the profile of a run (after a Break: of the rows made before it) to -o or standard
// output; a failure to write it turns the outcome into one.
void WriteProfile(const Options& o, const TGenerateInputs& in, const TDataProfile& profile,
                  TRunOutcome& outcome) {
  const TProfileReport report = profile.Report();
  const std::string text = o.profileFormat == "json" ? ProfileJSON(report) : ProfileText(report);
  try {
    WriteText(in.OutputFile, text);
  } catch (const rtl::Exception& e) {
    outcome.Status = TRunStatus::rsFailed;
    outcome.Message = e.Message();
    outcome.Error = std::current_exception();
  }
}

// --infer, --infer-postgres: the tables read whole, then a data set file (or a settings
// file) of patterns that make data like them, to -o or standard output.
int RunInfer(const Options& o) {
  TTableSourceRequest request;
  request.postgres = o.inferPostgres.has_value();
  request.location = request.postgres ? *o.inferPostgres : *o.infer;
  request.schema = o.schema.value_or("");
  request.table = o.table.value_or("");
  if (!request.postgres && !request.table.empty() && !IsSQLiteFile(request.location))
    throw UsageError{"--table names a table of a database; \"" + request.location +
                     "\" is a file of one table"};
  const std::vector<std::unique_ptr<TSourceTable>> tables = ReadSourceTables(request);
  std::vector<const TSourceTable*> read;
  uint64_t rows = 0;
  for (const auto& t : tables) {
    read.push_back(t.get());
    rows += t->Rows();
  }
  TInferOptions options;
  if (o.minCount) options.minCount = *o.minCount;
  const bool settings = qvrn::InferWritesSettings(o);
  const std::string text =
      settings ? InferSettingsText(read, options) : DataSetFileText(InferDataSet(read, options));
  if (!settings) {
    // What is written must read back as a data set without a problem.
    TDataSetDescription check;
    std::vector<TDataSetProblem> problems;
    if (ReadDataSetText(text, {}, check, problems, false)) problems = CheckDataSet(check);
    for (const TDataSetProblem& p : problems) Say(u"warning: " + DataSetProblemText(p));
  }
  const String output = rtl::Utf8ToString(o.output.value_or("-"));
  WriteText(output.empty() ? String(u"-") : output, text);
  if (!o.quiet)
    Say("Inferred " + std::to_string(tables.size()) + (tables.size() == 1 ? " table" : " tables") +
        " from " + std::to_string(rows) + " rows" +
        (o.output && *o.output != "-" ? " into " + *o.output : std::string()) + ".");
  return kExitOk;
}

// --profile-compare ORIGINAL GENERATED: both files' profiles side by side.
int RunProfileCompare(const Options& o) {
  std::vector<TProfileReport> reports;
  for (const std::string& file : o.profileCompare) {
    if (IsSQLiteFile(file))
      throw UsageError{
          "--profile-compare compares two files of rows (delimited or JSON Lines); \"" + file +
          "\" is an SQLite database"};
    TTableSourceRequest request;
    request.location = file;
    reports.push_back(ReadSourceTables(request).front()->Report());
  }
  const TProfileComparison comparison = CompareProfiles(reports[0], reports[1]);
  const String output = rtl::Utf8ToString(o.output.value_or("-"));
  WriteText(output.empty() ? String(u"-") : output,
            o.profileFormat == "json" ? ComparisonJSON(comparison) : ComparisonText(comparison));
  return kExitOk;
}

int Run(const Options& o) {
  const TGenerateInputs in = MakeInputs(o);
  if (!o.quiet) WarnAboutInputs(in);
  const TGenerateMode mode = in.Mode;

  TRowValueGenerator quorvane;
  TProgress progress;
  TMsgEvent done;
  TDataProfile profile;  // outlives the run, which counts into it
  std::unique_ptr<ProgressLine> line;
  const bool showProgress = !o.quiet && (o.progress || ::isatty(STDERR_FILENO));
  if (showProgress) line = std::make_unique<ProgressLine>(progress, InPlaceTerminal(STDERR_FILENO));

  // Standard output: written through a stream of our own, appending so that `>>` keeps
  // what the file held. SQL statements to a file stream too instead of piling up.
  std::unique_ptr<rtl::THandleStream> stdOut;
  TGenerateRun run(quorvane, progress, done);
  if (uint64_t stored = 0; o.seed)
    run.SetSeed(ParseSeed(*o.seed));
  else if (ReadSeedText(in.Seed, stored))
    run.SetSeed(stored);  // the settings file's seed
  if (o.threads) run.SetThreads(*o.threads);
  if (o.part) {
    const auto [k, n] = ParsePart(*o.part);
    run.SetPart(k, n);
  }
  const bool database = in.Database != TDatabaseKind::None;
  const bool toStdOut = !database && in.OutputFile == u"-";
  if (o.profile) {
    // The rows go into the profile only; the profile goes to -o or standard output after.
    run.SetProfile(&profile, false);
  } else if (database) {
    run.SetDatabaseOpener(OpenDatabaseOutput);
  } else if (toStdOut) {
    stdOut = rtl::THandleStream::StdOutput();
    run.SetFileWriterFactory([&] { return std::make_unique<TLineWriter>(*stdOut, true); });
  } else if (mode == gmSQL) {
    run.SetFileWriterFactory(
        [&] { return std::make_unique<TLineWriter>(in.OutputFile, TLineWriter::Replacing); });
  }

  // Interrupt acts as Break: the state check looks at the flag ten times a second.
  done.SetReCheckStateMilliseconds(100);
  done.SetCheckStateEvent([&](TMsgEvent&) {
    if (gInterrupted && !progress.Terminated()) progress.BreakClick();
  });
  auto& timer = static_cast<TManualTimer&>(progress.UpdateTimer());

  bool started = false;
  if (run.Prepare(in, mode)) {
    started = true;
    run.Start();
    if (gInterrupted) progress.BreakClick();
    run.Wait([&] { timer.Fire(); }, 1000);
  }
  TRunOutcome outcome = run.Finish();
  if (line) line->Clear();
  if (stdOut && outcome.Status == TRunStatus::rsCompleted) {
    try {
      stdOut->FlushBuffer();
    } catch (const rtl::Exception&) {
      outcome.Status = TRunStatus::rsFailed;
      outcome.Error = std::current_exception();
      try {
        std::rethrow_exception(outcome.Error);
      } catch (const rtl::Exception& e) {
        outcome.Message = e.Message();
      }
    }
  }

  if (o.profile && outcome.Status == TRunStatus::rsCompleted) WriteProfile(o, in, profile, outcome);

  switch (outcome.Status) {
    case TRunStatus::rsRefused:
    case TRunStatus::rsInvalidInput: Say(qvrn::RunRefusalText(outcome)); return kExitUsage;
    case TRunStatus::rsFailed:
      if (IsBrokenPipe(outcome.Error)) return kExitOk;  // the reader has all it wanted
      if (o.profile) {
        Say(outcome.Message);  // the rows were made; the profile could not be written
      } else if (started && database) {
        Say(outcome.Message + u" (rolled back: the database is as it was)");
      } else if (started) {
        // Rows the target took in full before the failure, never rows merely made.
        Say(outcome.Message +
            (outcome.OldFileKept     ? String(u" (no rows written; the old file is kept)")
             : outcome.RowsDiscarded ? String(u" (no rows written)")
                                     : u" (" + rtl::IntToStr(outcome.Rows) + u" rows written)"));
      } else {
        Say(outcome.Message);
      }
      return kExitFailure;
    case TRunStatus::rsCompleted: break;
  }
  if (outcome.Broken && gInterrupted) {
    String text = u"Interrupted. ";
    rtl::AppendInt(text, outcome.Rows);
    text += o.profile  ? String(u" rows profiled.")
            : database ? u" rows loaded into " + outcome.LoadedInto + u"."
            : mode == gmSQL && in.SQLBatchRows > 1 ? String(u" rows generated.")
            : mode == gmSQL                        ? String(u" SQL statements generated.")
                                                   : String(u" rows generated.");
    Say(text);
    return kExitInterrupted;
  }
  if (!o.quiet) Say(outcome.CompletionText);
  return kExitOk;
}

// Reads the data set file of --dataset, or says every problem it has (exit status 2).
bool ReadDataSet(const Options& o, TDataSetDescription& dataSet) {
  std::vector<TDataSetProblem> problems;
  if (ReadDataSetFile(rtl::Utf8ToString(*o.dataset), dataSet, problems)) return true;
  for (const TDataSetProblem& p : problems) Say(DataSetProblemText(p));
  return false;
}

// --check --dataset: every problem of the file, its relations and its patterns, one per line
// on standard output; exit 1 when there is one.
int CheckDataSetInputs(const Options& o) {
  TDataSetDescription dataSet;
  std::vector<TDataSetProblem> problems;
  ReadDataSetFile(rtl::Utf8ToString(*o.dataset), dataSet, problems);
  // Relations are checked on a file that reads: a table that could not be read says nothing
  // about the others.
  if (problems.empty()) problems = CheckDataSet(dataSet);
  std::string text;
  for (const TDataSetProblem& p : problems) text += rtl::StringToUtf8(DataSetProblemText(p)) + "\n";
  std::fputs(text.c_str(), stdout);
  if (problems.empty() && !o.quiet) Say(std::string("No problems."));
  return problems.empty() ? kExitOk : kExitFailure;
}

// --dataset: every table of the file, in order, into a folder or a database.
int RunDataSet(const Options& o) {
  const TDataSetTarget target = qvrn::MakeDataSetTarget(o);
  TDataSetDescription dataSet;
  if (!ReadDataSet(o, dataSet)) return kExitUsage;
  TProgress progress;
  TMsgEvent done;
  std::unique_ptr<ProgressLine> line;
  const bool showProgress = !o.quiet && (o.progress || ::isatty(STDERR_FILENO));
  if (showProgress) line = std::make_unique<ProgressLine>(progress, InPlaceTerminal(STDERR_FILENO));
  TDataSetRun run(progress, done);
  if (o.seed) run.SetSeed(ParseSeed(*o.seed));
  if (o.threads) run.SetThreads(*o.threads);
  if (o.part) {
    const auto [k, n] = ParsePart(*o.part);
    run.SetPart(k, n);
  }
  run.SetDatabaseOpener(OpenDatabaseOutput);
  run.SetDatabaseSessionOpener(OpenDatabaseSession);
  if (!run.Prepare(dataSet)) {
    Say(DataSetProblemText(OutcomeProblem(dataSet, run.Outcome())));
    return run.Outcome().status == TRunStatus::rsFailed ? kExitFailure : kExitUsage;
  }
  if (!o.quiet) {
    for (const TDataSetProblem& p : CheckDataSet(dataSet))
      Say(u"warning: " + DataSetProblemText(p));
  }
  done.SetReCheckStateMilliseconds(100);
  done.SetCheckStateEvent([&](TMsgEvent&) {
    if (gInterrupted && !progress.Terminated()) progress.BreakClick();
  });
  auto& timer = static_cast<TManualTimer&>(progress.UpdateTimer());
  const TDataSetOutcome& outcome = run.Run(
      target,
      [&] {
        if (gInterrupted && !progress.Terminated()) progress.BreakClick();
        timer.Fire();
      },
      {},
      [&](const TTableOutcome& t) {
        if (line) line->Clear();
        if (!o.quiet && t.run.Status == TRunStatus::rsCompleted && !t.run.Broken)
          Say(t.table + u": " + t.run.CompletionText);
      });
  if (line) line->Clear();
  if (outcome.status != TRunStatus::rsCompleted) {
    Say(DataSetProblemText(OutcomeProblem(dataSet, outcome)));
    if (outcome.rolledBack)
      Say(std::string("Nothing of the data set was kept: the database is as it was."));
    return outcome.status == TRunStatus::rsFailed ? kExitFailure : kExitUsage;
  }
  if (outcome.broken) {
    Say(u"Interrupted in table " + outcome.tables.back().table + u": " +
        rtl::IntToStr(outcome.tables.back().run.Rows) +
        u" rows made; the tables after it were not.");
    if (!outcome.committedTo.empty())
      Say(u"Committed the tables made so far to " + outcome.committedTo + u".");
    return kExitInterrupted;
  }
  if (!o.quiet && !outcome.committedTo.empty()) {
    int64_t rows = 0;
    for (const TTableOutcome& t : outcome.tables) rows += t.run.Rows;
    Say(u"Data set committed to " + outcome.committedTo + u": " +
        rtl::IntToStr(static_cast<int64_t>(outcome.tables.size())) + u" tables, " +
        rtl::IntToStr(rows) + u" rows.");
  }
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  rtl::HandleEndingSignals(OnSignal);

  try {
    std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    const qvrn::ParsedCommandLine parsed = qvrn::ParseCommandLine(args);
    if (parsed.request == qvrn::CommandRequest::Help) {
      std::fputs(parsed.help.c_str(), stdout);
      return kExitOk;
    }
    if (parsed.request == qvrn::CommandRequest::Version) {
      std::printf("qvrn %s\n", kQuorvaneVersion);
      return kExitOk;
    }
    const Options& o = parsed.options;
    if (o.helpPatterns) return PrintPatternHelp();
    if (o.lists) return PrintLists();
    if (o.infer || o.inferPostgres) return RunInfer(o);
    if (!o.profileCompare.empty()) return RunProfileCompare(o);
    if (o.dataset) return o.check ? CheckDataSetInputs(o) : RunDataSet(o);
    if (o.check) return CheckInputs(o);
    return Run(o);
  } catch (const UsageError& e) {
    Say(e.message);
    if (e.pointsToHelp) Say(std::string("try 'qvrn --help'"));
    return kExitUsage;
  } catch (const rtl::EBrokenPipeError&) {
    return kExitOk;
  } catch (const std::exception& e) {
    Say(rtl::ErrorText(e));
    return kExitFailure;
  }
}
