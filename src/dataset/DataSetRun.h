// TDataSetRun: one run of a whole data set. Prepare loads the shared macro tags and rotate
// lists, compiles every table and counts the rows of the per-parent tables (a relation that
// cannot be honoured is refused here, before anything is written); Run then makes the
// tables one after another, parents and referred tables first, each as a generation run of
// its own (the same threads, parts, formats and outputs as a single table's), into a folder
// of files (one per table: customers.csv, or customers.jsonl) or a database. With a session
// opener, a database gets every table in one transaction: committed at the end (after a
// Break too: the tables made and the broken table's complete rows), rolled back after any
// failure, which leaves the database as it was.
//
//   TDataSetRun run(progress, done);
//   run.SetSeed(7);
//   if (run.Prepare(dataSet)) run.Run(target, pump, onTable);
//   run.Outcome();       // what failed, where; or the tables' outcomes
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "dataset/DataSetRows.h"
#include "generator/RowValueGenerator.h"
#include "rtl/CompressedStream.h"
#include "run/DataSetDescription.h"
#include "run/GenerateRun.h"

namespace rtl {
class TCompressingStream;
class TReplacementFile;
class TStream;
}  // namespace rtl
class TProgress;
class TMsgEvent;

// A folder of files (one per table), a database, or one SQL script of every table.
enum class TDataSetTargetKind { Folder, Database, SQLScript };

// Where a data set's rows go.
struct TDataSetTarget {
  TDataSetTargetKind kind = TDataSetTargetKind::Folder;
  // The folder (created when missing). A database's kind and location are in output.
  rtl::String folder;
  // The folder's files compressed: customers.csv.gz, customers.jsonl.zst.
  rtl::TCompression compression = rtl::TCompression::None;
  // The SQL script's file ("-": standard output). Its quoting, rows per statement,
  // transaction and line ends are in output; every table starts with its CREATE TABLE
  // (types and keys), and a transaction asked for holds the whole script.
  rtl::String script;
  // The form of the rows, as a single table's run takes it: delimiter, quoting, header, JSON
  // Lines (kind), line ends and byte-order mark for files; the database and its location.
  // The kind of a folder's files is Delimited or JSONLines; the other kinds follow the
  // target's. Table names and files come from the data set; columns whose names start with
  // the alias symbol (@ by default, as for a single table) are made but not written.
  TOutputDescription output;
};

// What happened to one table.
struct TTableOutcome {
  rtl::String table;
  rtl::String file;  // a folder's file for the table
  TRunOutcome run;
};

struct TDataSetOutcome {
  TRunStatus status = TRunStatus::rsCompleted;
  // A refusal or failure in the engine's words, naming the table (and column) at fault.
  rtl::String message;
  rtl::String table, column;
  // The tables made, in the order they were made (the last one may have failed or been
  // broken off).
  std::vector<TTableOutcome> tables;
  bool broken = false;
  // The database the whole data set was committed to, as messages name it (a session's).
  rtl::String committedTo;
  // A failure after a session opened: every table of the data set was rolled back.
  bool rolledBack = false;
};

// A refused or failed run as a problem of the data set: its file, and the line where the table
// at fault starts.
TDataSetProblem OutcomeProblem(const TDataSetDescription& ADataSet,
                               const TDataSetOutcome& AOutcome);

class TDataSetRun {
 public:
  // Called after each table with its outcome.
  using TTableDone = std::function<void(const TTableOutcome&)>;
  // Called before each table, with its name and row count.
  using TTableStart = std::function<void(const rtl::String&, int64_t)>;

  TDataSetRun(TProgress& AProgress, TMsgEvent& ACompleteEvent);
  ~TDataSetRun();

  // The seed of the whole data set (otherwise the file's, else one from the clock).
  void SetSeed(uint64_t ASeed) { FSeed = ASeed; }
  uint64_t Seed() const { return FUsedSeed; }
  void SetThreads(int AThreads) { FThreads = AThreads; }
  // Every table's K-th of N parts: the parts of each table, joined in order, are its rows.
  void SetPart(int64_t AK, int64_t AN) {
    FPartK = AK;
    FPartN = AN;
  }
  // Without a session opener each table is a transaction of its own, through this opener.
  void SetDatabaseOpener(TDatabaseOpener AOpener) { FDatabaseOpener = std::move(AOpener); }
  // A database target's tables all go through one session: one transaction.
  void SetDatabaseSessionOpener(TDatabaseSessionOpener AOpener) {
    FSessionOpener = std::move(AOpener);
  }

  // Loads the tags and lists and compiles the tables. False when the data set cannot be
  // made (Outcome says why and where); nothing is written.
  bool Prepare(const TDataSetDescription& ADataSet);
  const TDataSetRows& Rows() const { return FRows; }

  // Makes every table into ATarget in order; stops at the first table that fails or is
  // broken off. A database session commits what was made after a Break and undoes all of
  // it after a failure.
  const TDataSetOutcome& Run(const TDataSetTarget& ATarget, const TGenerateRun::TPump& APump,
                             const TTableStart& AOnStart = {}, const TTableDone& AOnDone = {},
                             uint32_t AStepMs = 1000);

  const TDataSetOutcome& Outcome() const { return FOutcome; }

 private:
  // The types and keys of every table: relation columns take the type of the column they
  // copy and, when they hold another table's whole key, become a foreign key.
  void ShapeTables(const TDataSetDescription& ADataSet);
  // Refuses keys that the output would declare on columns it leaves out (names starting with
  // its alias symbol); true when every key and foreign key column is written.
  bool CheckKeysWritten(const TOutputDescription& AOutput);
  // Commits a session's transaction when every table went in (or a Break ended the run),
  // else rolls it back.
  void EndSession(TDatabaseSession& ASession);
  // The stream the SQL script goes to, and its end: the file replaced on success, kept as it
  // was after a failure.
  void EndScript(rtl::TReplacementFile* AFile, rtl::TCompressingStream* ACompressor,
                 rtl::TStream& AStream, const TDataSetTarget& ATarget);
  // One line of the script outside a table's statements (BEGIN, COMMIT).
  static void ScriptLine(rtl::TStream& AStream, const TDataSetTarget& ATarget,
                         const rtl::String& ALine, bool AFirst);
  void Fail(TRunStatus AStatus, const rtl::String& AMessage, const rtl::String& ATable = {},
            const rtl::String& AColumn = {});

  TProgress& FProgress;
  TMsgEvent& FCompleteEvent;
  TRowValueGenerator FGenerator;
  TDataSetRows FRows;
  std::vector<TTableShape> FShapes;  // by table
  std::optional<uint64_t> FSeed;
  uint64_t FUsedSeed = 0;
  int FThreads = TGenerateRun::DefaultThreads();
  int64_t FPartK = 1, FPartN = 1;
  TDatabaseOpener FDatabaseOpener;
  TDatabaseSessionOpener FSessionOpener;
  bool FPrepared = false;
  TDataSetOutcome FOutcome;
};
