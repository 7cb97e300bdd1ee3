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

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/DatabaseOutputs.h"
#include "generator/BuiltinLists.h"
#include "generator/PatternHelp.h"
#include "generator/RowValueGenerator.h"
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
#include "run/InputsSettings.h"
#include "settings/StoredSettings.h"
#include "textio/LineWriter.h"

namespace {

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

// The usage error: message on standard error, exit code 2.
struct UsageError {
  std::string message;
};

String U16(const std::string& s) { return rtl::Utf8ToString(s); }

// Options as given; unset optionals keep what the defaults or the settings file say.
struct Options {
  std::string settingsFile;
  std::vector<std::string> columns, macros, rotates;
  std::optional<std::string> rows, delimiter, quote, alias, sqlTable, sqlQuotes, eol;
  std::optional<bool> header, quoted, useAlias, rotateRegExp, predefined, bom;
  std::optional<bool> jsonl, sqlCreate, sqlTransaction;
  std::optional<int64_t> sqlBatch;
  std::optional<std::string> sqlite, postgres, set;
  std::optional<std::string> output;
  std::optional<std::string> seed;
  std::optional<int> threads;
  std::optional<std::string> part;
  bool progress = false, quiet = false;
  bool check = false, lists = false, helpPatterns = false;
  // --profile[=text|json]: the profile of the rows instead of the rows.
  bool profile = false;
  std::string profileFormat;
};

void ApplyList(const std::vector<std::string>& items, const char* option,
               rtl::TStringList& target) {
  if (items.empty()) return;
  target.Clear();
  for (const std::string& item : items) {
    const size_t eq = item.find('=');
    if (eq == std::string::npos || eq == 0)
      throw UsageError{std::string(option) + " expects NAME=VALUE, not '" + item + "'"};
    target.Add(U16(item));
  }
}

// A seed: a whole number from 0 to 2^64-1, nothing else (a negative or larger number is
// no seed, and taking it as the largest one would repeat another run's rows).
uint64_t ParseSeed(const std::string& text) {
  uint64_t seed = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, seed);
  if (text.empty() || error != std::errc() || stop != end)
    throw UsageError{"--seed expects a whole number from 0 to 18446744073709551615, not '" + text +
                     "'"};
  return seed;
}

// K/N with 1 <= K <= N.
std::pair<int64_t, int64_t> ParsePart(const std::string& text) {
  const size_t slash = text.find('/');
  int64_t k = 0, n = 0;
  if (slash == std::string::npos || !rtl::TryStrToInt64(U16(text.substr(0, slash)), k) ||
      !rtl::TryStrToInt64(U16(text.substr(slash + 1)), n) || n < 1 || k < 1 || k > n)
    throw UsageError{"--part expects K/N with 1 <= K <= N, not '" + text + "'"};
  return {k, n};
}

// The options that shape text output, which a database does not take.
void RefuseTextOptions(const Options& o, const char* database) {
  const auto refuse = [&](bool given, const std::string& option) {
    if (given)
      throw UsageError{
          option + " shapes text output; " + database +
          " loads the rows into the table itself (created when missing, one transaction)"};
  };
  refuse(o.output.has_value(), "-o");
  refuse(o.jsonl.value_or(false), "--jsonl");
  refuse(o.bom.value_or(false), "--bom");
  refuse(o.sqlBatch.has_value(), "--sql-batch");
  refuse(o.sqlCreate.value_or(false), "--sql-create");
  refuse(o.sqlTransaction.value_or(false), "--sql-transaction");
}

TGenerateInputs MakeInputs(const Options& o) {
  TGenerateInputs in;
  TStoredSettingsList stored;
  if (!o.settingsFile.empty()) {
    if (!LoadSettings(U16(o.settingsFile), in, stored))
      throw rtl::EFileError(
          U16("Cannot open settings file \"" + o.settingsFile + "\". No such file or directory"));
  }
  if (o.set) {
    if (o.settingsFile.empty())
      throw UsageError{"--set needs -s FILE: stored column sets live in a settings file"};
    if (!o.columns.empty())
      throw UsageError{"--set and --column both give the columns; use one of them"};
    const TStoredSettings* set = stored.GetSettingsByName(U16(*o.set));
    if (set == nullptr)
      throw UsageError{"no stored column set \"" + *o.set + "\" in \"" + o.settingsFile + "\""};
    in.Columns.Assign(set->Settings());
  }
  // What the window would run from its page: the list page's lines are delimited text
  // here; the file page and the SQL page as they are. Its output file is not used.
  if (in.Mode == gmList) in.FileRows = TFileRows::Delimited;
  if (in.Mode != gmSQL) in.Mode = gmFile;
  in.OutputFile = U16(o.output.value_or("-"));
  ApplyList(o.columns, "--column", in.Columns);
  ApplyList(o.macros, "--macro", in.Macroses);
  ApplyList(o.rotates, "--rotate", in.Rotates);
  if (o.rows) {
    // Anything but an integer is refused by the run itself, as the window refuses it.
    int64_t rows = 0;
    if (rtl::TryStrToInt64(U16(*o.rows), rows) && rows < 0)
      throw UsageError{"-n expects a row count from 0 to 9223372036854775807, not '" + *o.rows +
                       "'"};
    in.Rows = U16(*o.rows);
  }
  if (o.delimiter) in.Delimiter = U16(*o.delimiter);
  if (o.quote) {
    in.QuoteChar = U16(*o.quote);
    in.QuoteValues = true;
  }
  if (o.quoted) in.QuoteValues = *o.quoted;
  if (o.header) in.WriteHeader = *o.header;
  if (o.alias) {
    in.AliasSymbol = U16(*o.alias);
    in.UseAliasSymbol = true;
  }
  if (o.useAlias) in.UseAliasSymbol = *o.useAlias;
  if (o.rotateRegExp) in.RotateRegExp = *o.rotateRegExp;
  if (o.predefined) in.PredefinedMacroses = *o.predefined;
  if (o.bom) in.OutFileFormat = *o.bom ? TOutFileFormat::UTF8BOM : TOutFileFormat::UTF8;
  if (o.eol) in.OutFileEndings = *o.eol == "unix" ? TLineEnds::Unix : TLineEnds::Windows;
  if (o.jsonl) {
    if (*o.jsonl && o.sqlTable)
      throw UsageError{"--jsonl and --sql ask for two outputs; use one of them"};
    in.FileRows = *o.jsonl ? TFileRows::JSONLines : TFileRows::Delimited;
    if (*o.jsonl) in.Mode = gmFile;
  }
  if (in.Mode == gmFile && in.FileRows == TFileRows::JSONLines &&
      in.OutFileFormat == TOutFileFormat::UTF8BOM)
    throw UsageError{
        o.bom ? "--bom cannot go with JSON Lines: they are written without a byte-order mark"
              : "JSON Lines are written without a byte-order mark, which the settings "
                "file asks for; add --no-bom"};
  if (o.sqlTable) {
    in.Mode = gmSQL;
    in.SQLTableName = U16(*o.sqlTable);
  }
  if (o.sqlQuotes) {
    const std::string& q = *o.sqlQuotes;
    in.SQLEscapeNames = q != "none";
    in.SQLQuotes = q == "backticks"  ? TSQLQuoting::Backticks
                   : q == "brackets" ? TSQLQuoting::SquareBrackets
                                     : TSQLQuoting::DoubleQuotes;
  }
  if (o.sqlCreate) in.SQLCreateTable = *o.sqlCreate;
  if (o.sqlBatch) in.SQLBatchRows = *o.sqlBatch;
  if (o.sqlTransaction) in.SQLTransaction = *o.sqlTransaction;
  if (o.sqlite && o.postgres)
    throw UsageError{"--sqlite and --postgres name two databases; use one of them"};
  if (o.profile && (o.sqlite || o.postgres))
    throw UsageError{std::string("--profile writes a profile of the rows instead of the rows; ") +
                     (o.sqlite ? "--sqlite" : "--postgres") + " would load them: use one of them"};
  if (o.sqlite || o.postgres) {
    const char* option = o.sqlite ? "--sqlite" : "--postgres";
    RefuseTextOptions(o, option);
    if (!o.sqlTable && in.Mode != gmSQL)
      throw UsageError{std::string(option) + " needs --sql TABLE: the table the rows go into"};
    in.Mode = gmSQL;
    in.Database = o.sqlite ? TDatabaseKind::SQLite : TDatabaseKind::PostgreSQL;
    in.DatabaseLocation = U16(o.sqlite ? *o.sqlite : *o.postgres);
  }
  return in;
}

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

// Writes the profile of a run (after a Break: of the rows made before it) to -o or standard
// output; a failure to write it turns the outcome into one.
void WriteProfile(const Options& o, const TGenerateInputs& in, const TDataProfile& profile,
                  TRunOutcome& outcome) {
  const TProfileReport report = profile.Report();
  const std::string text = o.profileFormat == "json" ? ProfileJSON(report) : ProfileText(report);
  try {
    if (in.OutputFile == u"-") {
      std::unique_ptr<rtl::THandleStream> out = rtl::THandleStream::StdOutput();
      out->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
      out->FlushBuffer();
    } else {
      TLineWriter writer(in.OutputFile, TLineWriter::Replacing);
      const auto end = static_cast<uint32_t>(text.size());
      writer.WriteEncodedLines(text, &end, 1);
      writer.Close();
    }
  } catch (const rtl::Exception& e) {
    outcome.Status = TRunStatus::rsFailed;
    outcome.Message = e.Message();
    outcome.Error = std::current_exception();
  }
}

int Run(const Options& o) {
  const TGenerateInputs in = MakeInputs(o);
  if (!o.quiet) WarnAboutInputs(in);
  const TGenerateMode mode = in.Mode;

  TQuorvane quorvane;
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
  if (o.seed) run.SetSeed(ParseSeed(*o.seed));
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
    case TRunStatus::rsInvalidInput: Say(outcome.Message); return kExitUsage;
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

}  // namespace

int main(int argc, char** argv) {
  rtl::HandleEndingSignals(OnSignal);

  Options o;
  CLI::App app{
      "qvrn - generate rows of synthetic test data (delimited lines, JSON Lines, SQL INSERT "
      "statements, or rows loaded into SQLite or PostgreSQL)",
      "qvrn"};
  app.get_formatter()->column_width(34);
  app.set_version_flag("--version", std::string("qvrn ") + kQuorvaneVersion);
  app.add_option("-s,--settings", o.settingsFile,
                 "run what the window would run from a settings file (qvrn.ini): its columns, "
                 "tags, options and page (the list page writes delimited lines, the file page "
                 "delimited text or JSON Lines, the SQL page SQL with its table and quoting); "
                 "its output file is not used: -o or standard output   "
                 "e.g. -s ~/.config/Quorvane/qvrn.ini")
      ->check(CLI::ExistingFile);
  app.add_option(
      "--set", o.set,
      "with -s: the columns of the stored column set NAME of that file   e.g. --set people");
  app.add_option("-c,--column", o.columns,
                 "column NAME=PATTERN (repeatable)   e.g. -c 'id=[0-9]{6}'");
  app.add_option("-m,--macro", o.macros,
                 "macro tag TAG=PATTERN (repeatable)   e.g. -m '<D>=[0-9]'");
  app.add_option("-r,--rotate", o.rotates,
                 "rotate list TAG=FILE (repeatable)   e.g. -r '<CITY>=cities.txt'");
  app.add_option("-n,--rows", o.rows, "number of rows, up to 2^63-1 (default 1000)   e.g. -n 50");
  app.add_option("-d,--delimiter", o.delimiter, "text between values, ^t for TAB   e.g. -d '^t'");
  app.add_option("-q,--quote", o.quote, "quote values with TEXT   e.g. -q \"'\"");
  // Switches act as they are met on the command line, so the last of a pair wins;
  // neither one leaves the starting value alone.
  auto addSwitch = [&](const std::string& name, std::optional<bool>& target, bool value,
                       const std::string& help) {
    app.add_flag_callback(
           name, [&target, value] { target = value; }, help)
        ->trigger_on_parse();
  };
  addSwitch("--no-quote", o.quoted, false, "write values unquoted");
  addSwitch("--header", o.header, true, "write the header line (default)");
  addSwitch("--no-header", o.header, false, "leave out the header line");
  app.add_option("--alias", o.alias,
                 "leave out columns whose name starts with SYMBOL   e.g. --alias @");
  addSwitch("--no-alias", o.useAlias, false, "write every column");
  addSwitch("--rotate-regexp", o.rotateRegExp, true, "rotate-list lines are patterns");
  addSwitch("--no-rotate-regexp", o.rotateRegExp, false,
            "rotate-list lines are literal text (default)");
  addSwitch("--predefined", o.predefined, true,
            "evaluate %%ROW%%, %%DATE%% and their kin (default)");
  addSwitch("--no-predefined", o.predefined, false, "leave predefined tags as they are");
  app.add_option("--sql", o.sqlTable, "SQL INSERT statements into TABLE   e.g. --sql dbo.people");
  app.add_option("--sql-quotes", o.sqlQuotes, "quote SQL names: none|double|backticks|brackets")
      ->check(CLI::IsMember({"none", "double", "backticks", "brackets"}));
  addSwitch("--sql-create", o.sqlCreate, true,
            "start with a CREATE TABLE of text columns that does nothing when the table exists");
  addSwitch("--no-sql-create", o.sqlCreate, false, "no CREATE TABLE (default)");
  app.add_option("--sql-batch", o.sqlBatch,
                 "rows per INSERT statement (default 1); statement k holds rows (k-1)*N+1..k*N   "
                 "e.g. --sql-batch 500")
      ->check(CLI::Range(int64_t{1}, INT64_MAX));
  addSwitch("--sql-transaction", o.sqlTransaction, true,
            "put the statements between BEGIN and COMMIT in the quoting style's dialect");
  addSwitch("--no-sql-transaction", o.sqlTransaction, false, "no BEGIN and COMMIT (default)");
  app.add_option(
      "--sqlite", o.sqlite,
      "with --sql TABLE: load the rows into TABLE of this SQLite file (both created when "
      "missing) in one transaction   e.g. --sqlite test.db");
  app.add_option("--postgres", o.postgres,
                 "with --sql TABLE: load the rows into a PostgreSQL table (created when missing) "
                 "with COPY in one transaction; CONNINFO as libpq reads it, its environment "
                 "variables included   e.g. --postgres 'host=/run/postgresql dbname=test'");
  app.add_option("-o,--output", o.output, "output file, - for standard output   e.g. -o rows.csv");
  addSwitch("--bom", o.bom, true, "start the output with a UTF-8 byte-order mark");
  addSwitch("--no-bom", o.bom, false, "no byte-order mark (default)");
  addSwitch("--jsonl", o.jsonl, true,
            "JSON Lines: one object per row, keys the column names, NULL as null; no header");
  addSwitch("--no-jsonl", o.jsonl, false, "delimited text (default)");
  app.add_option("--eol", o.eol, "line ends: windows (default) or unix")
      ->check(CLI::IsMember({"windows", "unix"}));
  app.add_option("--seed", o.seed,
                 "seed the random source: same inputs and seed, same output   e.g. --seed 42");
  app.add_option("--threads", o.threads,
                 "threads that make rows (default: every core; output is the same for any count)")
      ->check(CLI::Range(1, 64));
  app.add_option("--part", o.part,
                 "write only part K of N consecutive slices of the rows; the header, CREATE TABLE "
                 "and BEGIN only in part 1, COMMIT only in part N, statements of several rows "
                 "never cut: the N slices joined in order equal the whole run   e.g. --part 2/4");
  auto* profileOption =
      app.add_option("--profile", o.profileFormat,
                     "write a profile of the rows instead of the rows: per column NULL share, "
                     "distinct values, lengths, most frequent values, and min, max and a histogram "
                     "of numbers and dates; as aligned text, or JSON with --profile=json; to -o or "
                     "standard output   e.g. --profile=json")
          ->expected(0, 1);
  app.add_flag("--progress", o.progress,
               "show the progress line on standard error (shown by default on a terminal; "
               "elsewhere one plain line every second), with the time left");
  app.add_flag("--quiet", o.quiet,
               "no progress line, completion message or warnings (not with --progress)");
  app.add_flag("--check", o.check,
               "check the inputs without generating: one warning per line, exit 1 when any");
  app.add_flag("--lists", o.lists, "list the built-in lists for %%LIST:Name%% with their sizes");
  app.add_flag("--help-patterns", o.helpPatterns,
               "explain the pattern language and every predefined tag, with examples");
  app.footer(
      "Examples:\n"
      "  qvrn -n 3\n"
      "  qvrn -n 100 -c 'id=%%ROW%%' -c 'name=[A-Z][a-z]{2,9}' -d '^t' --no-quote -o people.tsv\n"
      "  qvrn -n 1000 --sql people --sql-quotes double > people.sql\n"
      "  qvrn -n 100000 --sql people --sql-create --sql-batch 500 --sql-transaction | psql -q "
      "test\n"
      "  qvrn -n 1000 --jsonl -o people.jsonl\n"
      "  qvrn -n 100000 -c 'amount=%%NUM:0.00,999.99%%' -c 'note=%%NULL:20%%[a-z]{3,8}' --profile\n"
      "  qvrn -n 1000000 --sql people --sqlite test.db\n"
      "  qvrn -s ~/.config/Quorvane/qvrn.ini --set people -n 1000000 --sql people "
      "--postgres 'dbname=test'\n"
      "  qvrn --check -s ~/.config/Quorvane/qvrn.ini");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return kExitOk;
  } catch (const CLI::CallForVersion&) {
    std::printf("qvrn %s\n", kQuorvaneVersion);
    return kExitOk;
  } catch (const CLI::ParseError& e) {
    Say(std::string(e.what()));
    Say(std::string("try 'qvrn --help'"));
    return kExitUsage;
  }

  // Given alone, the option's value is empty (or "true", as a flag's).
  o.profile = profileOption->count() > 0;
  if (o.profileFormat.empty() || o.profileFormat == "true") o.profileFormat = "text";
  if (o.profile && o.profileFormat != "text" && o.profileFormat != "json") {
    Say("--profile takes text or json, not '" + o.profileFormat + "'");
    return kExitUsage;
  }
  try {
    if (o.quiet && o.progress)
      throw UsageError{"--quiet and --progress contradict each other; use one of them"};
    if (o.seed) ParseSeed(*o.seed);  // refused before anything runs
    if (o.helpPatterns) return PrintPatternHelp();
    if (o.lists) return PrintLists();
    if (o.check) return CheckInputs(o);
    return Run(o);
  } catch (const UsageError& e) {
    Say(e.message);
    return kExitUsage;
  } catch (const rtl::EBrokenPipeError&) {
    return kExitOk;
  } catch (const std::exception& e) {
    Say(rtl::ErrorText(e));
    return kExitFailure;
  }
}
