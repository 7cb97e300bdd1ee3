// TGenerateRun: the Generate command's steps that need no window. Prepare checks the
// inputs and sets up the generator, the column list, the header and the writer; Start
// hands the rows to a worker thread; Wait keeps the caller's pump running; Finish closes
// the writer, ends the progress display and says what happened. The window shows the
// outcome in its labels and boxes, `qvrn` on standard error.
//
//   TGenerateRun run(quorvane, progress, completeEvent);
//   if (run.Prepare(description)) { run.Start(); run.Wait(pump); }   // or Prepare(form, gmFile)
//   const TRunOutcome& o = run.Finish();   // o.Status, o.Message, o.Rows, o.CompletionText
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "rtl/StringList.h"
#include "rtl/Strings.h"
#include "run/DatabaseOutput.h"
#include "run/GenerateInputs.h"
#include "run/GenerateRows.h"
#include "run/RunDescription.h"
#include "textio/LineStore.h"

class TDataProfile;
class TRowValueGenerator;
class TProgress;
class TMsgEvent;
class TLineWriter;
class TGenerateRowsThread;
class TRowProgram;
class TRowSource;

enum class TRunStatus {
  rsCompleted,     // all rows written, or fewer after a Break
  rsRefused,       // an input the run cannot take (TRunOutcome::Refusal says which)
  rsInvalidInput,  // an input that does not convert (the row count, the rows per statement)
  rsFailed,        // a file or other error, before or during the rows
};

// Why Prepare turned a run down (rsRefused or rsInvalidInput): each program says it in its
// own words, naming its own control or option; TRunOutcome::Message has the engine's.
enum class TRunRefusal {
  None,
  RowCount,          // the row count is no whole number (Subject: as given)
  RowsPerStatement,  // fewer than one row per INSERT statement of SQL text
  NoTableName,       // SQL without a table name
  TableName,         // a table name SQL text or the database cannot take (Subject)
  NoOutputFile,      // a file run without an output file name
  JSONLinesWithBOM,  // JSON Lines asked for with a byte-order mark
  MacroTooLong,      // a macro tag expands past the longest pattern (Subject: the tag)
  TagParameters,     // a %%PICK%% tag whose parameters cannot be read (Subject: the column
                     // or rotate list that holds it)
  NoWrittenColumns,  // SQL whose columns the alias symbol all leaves out
  RepeatedJSONKey,   // two written columns would be one key of JSON Lines (Subject)
  ColumnName,        // a column name SQL text or the database cannot take (Subject)
  RowsDoNotFit,      // the lines to collect cannot fit in the memory they may take
  UniqueValues,      // a unique column has fewer different values than the run has rows
                     // (Subject: the column)
};

inline constexpr char16_t kSQLBatchMessage[] = u"Rows per INSERT statement must be 1 or more.";
inline constexpr char16_t kNoDatabaseMessage[] = u"This program does not load databases.";

struct TRunOutcome {
  TRunStatus Status = TRunStatus::rsCompleted;
  // Refusal or error text in the engine's words; empty after a success.
  rtl::String Message;
  // Why the run was turned down (None unless rsRefused or rsInvalidInput), and the name at
  // fault, for the reasons that have one.
  TRunRefusal Refusal = TRunRefusal::None;
  rtl::String Subject;
  // Rows generated and counted (after a Break: those written before it; after a failure:
  // those the target took in full before it).
  int64_t Rows = 0;
  // True when the run ended early because Terminated was raised.
  bool Broken = false;
  // A failed run wrote its rows to a temporary file that was removed: no row reached the
  // output file.
  bool RowsDiscarded = false;
  // ... and that file existed before the run: it is as it was.
  bool OldFileKept = false;
  // "Completed. N rows generated." (file; "profiled" when only a profile is made), "N SQL
  // statements generated." (SQL, one row per statement, nothing around them), "N rows generated in
  // S INSERT statements." (other SQL), "Completed. N rows loaded into <target>." (a database), or
  // empty (list mode, or a run that did not complete).
  rtl::String CompletionText;
  // The table the rows were committed to (database runs that completed or were broken).
  rtl::String LoadedInto;
  // The error behind rsFailed, when there was one (lets `qvrn` tell a closed pipe apart).
  std::exception_ptr Error;
};

// What a table declares beyond its columns' names: their types (one per column) and keys.
struct TTableShape {
  std::vector<TColumnType> types;
  std::vector<size_t> primaryKey;  // column indexes
  std::vector<TForeignKey> foreignKeys;
};

class TGenerateRun {
 public:
  // Makes the run's writer in file and SQL modes instead of opening OutputFile or
  // collecting the statements in memory: lets a caller stream rows to a target of its
  // own, such as standard output. Byte-order mark and line ends still follow the inputs.
  using TWriterFactory = std::function<std::unique_ptr<TLineWriter>()>;
  // Called while waiting, about every AStepMs (the window's message processing,
  // `qvrn`'s progress line and interrupt check).
  using TPump = std::function<void()>;

  // All three outlive the run.
  TGenerateRun(TRowValueGenerator& AGenerator, TProgress& AProgress, TMsgEvent& ACompleteEvent);
  // Waits for a worker still running, then frees the writer and the lists.
  ~TGenerateRun();
  TGenerateRun(const TGenerateRun&) = delete;
  TGenerateRun& operator=(const TGenerateRun&) = delete;

  void SetFileWriterFactory(TWriterFactory AFactory) { FWriterFactory = std::move(AFactory); }
  // Opens the database of a run whose output is one (TOutputKind::Database).
  // Without an opener such a run fails with kNoDatabaseMessage.
  void SetDatabaseOpener(TDatabaseOpener AOpener) { FDatabaseOpener = std::move(AOpener); }
  // Counts the written columns of every row into AProfile (reset by Prepare to those
  // columns), which outlives the run. With AWriteRows the rows are written as usual too;
  // without, nothing is written or opened (no file, header or database): the run makes its
  // rows, in the same parts and order, only for the profile. Null: no profile.
  void SetProfile(TDataProfile* AProfile, bool AWriteRows) {
    FProfile = AProfile;
    FProfileWritesRows = AWriteRows;
  }
  // The seed of the run's random draws (without one, a seed from the clock); a description
  // that gives a seed sets it when the run is prepared.
  void SetSeed(uint64_t ASeed) {
    FSeed = ASeed;
    FSeedGiven = true;
  }
  uint64_t Seed() const { return FSeed; }
  // Threads that make rows (at least 1; by default every core of the machine).
  void SetThreads(int AThreads) { FThreads = AThreads < 1 ? 1 : AThreads; }
  int Threads() const { return FThreads; }
  // Writes only the K-th of N consecutive slices of the rows (1 <= K <= N), with the row
  // numbers, rotate positions and random values of the whole run; the header, CREATE TABLE
  // and BEGIN only in the first slice, COMMIT only in the last, and SQL statements of
  // several rows never cut, so the N slices joined in order are the whole run.
  void SetPart(int64_t AK, int64_t AN) {
    FPartK = AK;
    FPartN = AN;
  }
  // Makes the rows of AProgram with ARows (a table of a data set, compiled with the others)
  // instead of compiling the description's columns, macro tags and rotate lists: Prepare
  // takes its row count and output as usual. Both outlive the run.
  // AShape gives the columns' types (instead of the program's inferred ones) and the keys
  // CREATE TABLE and a database declare.
  void SetTableRows(std::shared_ptr<const TRowProgram> AProgram,
                    std::shared_ptr<const TRowSource> ARows, TTableShape AShape) {
    FTableProgram = std::move(AProgram);
    FTableRows = std::move(ARows);
    FTableShape = std::move(AShape);
  }
  // Every core of this machine.
  static int DefaultThreads();
  // Bounds the memory the lines a list or SQL-text run collects may take (ALimit bytes, with
  // ALineOverhead more per line for what shows them): Prepare refuses a run whose rows cannot
  // fit even at their smallest, and the run stops with an error once its lines show they will
  // not fit (TLineStore::SetMemoryLimit). 0: no bound.
  void SetCollectLimit(int64_t ALimit, int64_t ALineOverhead) {
    FCollectLimit = ALimit;
    FCollectLineOverhead = ALineOverhead;
  }

  // Checks the description (rows per statement, SQL table name, output file name, a
  // byte-order mark with JSON Lines, in this order), configures the generator and loads
  // the rotate lists, compiles the columns and builds the header line, and only then creates
  // the writer and writes the header (or CREATE TABLE and BEGIN), or opens the database. False when
  // the run is refused or fails; Outcome() then says why, and an existing output file
  // has not been touched unless the failure came from creating or writing it.
  bool Prepare(const TRunDescription& ARun);
  // The run a form asks for from page AMode (DescribeRun): a row count that is no whole
  // number is refused first (TRunRefusal::RowCount), then as Prepare above.
  bool Prepare(const TGenerateInputs& AForm, TGenerateMode AMode);

  // The header line built from the column names (also when it is not written).
  const rtl::String& HeaderLine() const { return FHeaderLine; }
  bool HeaderWritten() const { return FWriteHeader; }
  const TGenerateRowsSettings& GRS() const { return FGRS; }

  // Starts the progress display (0 .. row count), resets the completion event and
  // starts the worker.
  void Start();
  // Waits for the worker in steps of AStepMs, calling APump after each step that timed
  // out.
  void Wait(const TPump& APump, uint32_t AStepMs = 1000);
  // Closes the writer (the file then holds the header and every written line, and COMMIT
  // when the run has one) or commits the database's transaction (rolls it back after a
  // failure), ends the progress display and fills the outcome. Safe to call after a failed
  // Prepare.
  const TRunOutcome& Finish();

  const TRunOutcome& Outcome() const { return FOutcome; }
  // The lines collected in list and SQL modes (valid after Finish; the caller may take
  // them with swap).
  TLineStore& CollectedLines() { return FCollected; }

  // Prepare, Start, Wait and Finish in one call.
  const TRunOutcome& Execute(const TRunDescription& ARun, const TPump& APump = {},
                             uint32_t AStepMs = 1000);
  const TRunOutcome& Execute(const TGenerateInputs& AForm, TGenerateMode AMode,
                             const TPump& APump = {}, uint32_t AStepMs = 1000);

 private:
  void Fail(TRunStatus AStatus, const rtl::String& AMessage, std::exception_ptr AError = nullptr);
  // Fails with the reason the run is turned down (rsRefused unless given).
  void Refuse(TRunRefusal AReason, const rtl::String& AMessage, const rtl::String& ASubject = {},
              TRunStatus AStatus = TRunStatus::rsRefused, std::exception_ptr AError = nullptr);
  // Start, Wait and Finish after Prepare said APrepared.
  const TRunOutcome& RunPrepared(bool APrepared, const TPump& APump, uint32_t AStepMs);
  // The types of the columns: the table shape's, or those the program inferred.
  const std::vector<TColumnType>& ColumnTypes() const;
  // The table the rows go into: the program's columns, the written ones, their types and
  // the table shape's keys.
  TDatabaseRequest TableRequest(const TOutputDescription& AOutput,
                                const std::vector<size_t>& AWritten) const;
  // Refuses JSON Lines whose keys would repeat; true when they are distinct.
  bool CheckJSONKeys(const std::vector<size_t>& AWritten);

  TRowValueGenerator& FGenerator;
  TProgress& FProgress;
  TMsgEvent& FCompleteEvent;
  TWriterFactory FWriterFactory;
  TDatabaseOpener FDatabaseOpener;

  TGenerateRowsSettings FGRS;
  std::shared_ptr<const TRowProgram> FTableProgram;
  std::shared_ptr<const TRowSource> FTableRows;
  TTableShape FTableShape;
  TOutputKind FOutputKind = TOutputKind::Lines;
  std::unique_ptr<TRowFormat> FFormat;       // the header line, and the rows of text outputs
  std::unique_ptr<TRowEncoder> FJSONFormat;  // the rows of JSON Lines
  std::unique_ptr<TDatabaseOutput> FDatabase;
  TDataProfile* FProfile = nullptr;
  bool FProfileWritesRows = false;
  std::unique_ptr<TRowEncoder> FProfileFormat;  // the profile's records (and the rows' lines)
  std::unique_ptr<TRowSink> FProfileSink;
  std::unique_ptr<TRowSink> FProfileLines;  // the lines written beside the profile
  bool FLoadsDatabase = false;
  rtl::String FEpilogue;  // the last line of SQL text (COMMIT), if any
  bool FPlainSQL = true;  // SQL text of one row per statement alone
  int64_t FBatch = 1;
  uint64_t FSeed = 0;
  bool FSeedGiven = false;
  int FThreads = DefaultThreads();
  int64_t FCollectLimit = 0, FCollectLineOverhead = 0;
  int64_t FPartK = 1, FPartN = 1;
  TLineStore FCollected;
  std::unique_ptr<TLineWriter> FWriter;
  std::unique_ptr<TGenerateRowsThread> FThread;
  rtl::String FHeaderLine;
  bool FWriteHeader = false;
  bool FPrepared = false;
  bool FStarted = false;
  bool FFinished = false;
  TRunOutcome FOutcome;
};
