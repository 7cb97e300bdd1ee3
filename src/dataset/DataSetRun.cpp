/*
 * Runs a whole data set, table by table, after a prepare step. Prepare seeds and loads the shared
 * generator, compiles the tables through TDataSetRows, and works out each table's column types and
 * keys in ShapeTables. Run then walks FRows.Order() and builds a single-table TRunDescription for
 * each table. It hands that description to a TGenerateRun together with the table's program, row
 * source and shape. Every error goes through Fail, which keeps only the first, and the status it
 * leaves decides whether EndSession commits or rolls back and whether EndScript puts the script in
 * place or abandons it.
 */
#include "dataset/DataSetRun.h"

#include <filesystem>
#include <system_error>

#include "dataset/DataSetCheck.h"
#include "generator/RowProgram.h"
#include "generator/ValueTags.h"
#include "progress/Progress.h"
#include "rtl/CompressedStream.h"
#include "rtl/FileReplace.h"
#include "rtl/Random.h"
#include "rtl/Streams.h"
#include "textio/LineWriter.h"

using rtl::String;
using rtl::StringView;

namespace fs = std::filesystem;

namespace {

// Gives the position of AName in ANames, or -1 when it is absent; with duplicate names the first
// match wins.
int ColumnIndex(const std::vector<String>& ANames, const String& AName) {
  const auto at = std::find(ANames.begin(), ANames.end(), AName);
  return at == ANames.end() ? -1 : static_cast<int>(at - ANames.begin());
}

}  // namespace

// Walks the tables in FRows.Order(), so a parent's or referred table's types are already in
// FShapes when a table that copies its columns reads them. Key names that are not column names are
// dropped silently.
void TDataSetRun::ShapeTables(const TDataSetDescription& ADataSet) {
  FShapes.assign(ADataSet.tables.size(), TTableShape());
  for (int i : FRows.Order()) {
    const TDataSetTable& table = FRows.Table(i);
    const std::vector<String>& names = table.program->ColumnNames();
    TTableShape& shape = FShapes[static_cast<size_t>(i)];
    shape.types = table.program->ColumnTypes();
    for (const String& key : table.description.key) {
      const int c = ColumnIndex(names, key);
      if (c >= 0) shape.primaryKey.push_back(static_cast<size_t>(c));
    }
    // A column that is one relation tag and nothing else holds the other table's values as
    // they are: it takes that column's type, and where it holds the other table's key (all
    // of its columns, from one row), it is a foreign key.
    std::vector<TTableRelation> whole;
    // Relations that did not resolve to a table and column, or whose holder column is out of
    // range, give neither a type nor a key.
    for (const TTableRelation& r : TableRelations(ADataSet, static_cast<size_t>(i))) {
      const size_t c = static_cast<size_t>(r.holderColumn);
      if (r.tableIndex == kNoTable || r.columnIndex < 0 || c >= names.size()) continue;
      const String& line = table.description.columns.Get(r.holderColumn);
      // The column line is "name=tags", and everything after the first '=' must be exactly this
      // relation's tag. With no '=', find gives npos, npos + 1 wraps to 0, and the whole line is
      // compared.
      if (StringView(line).substr(line.find(u'=') + 1) != r.tag) continue;
      shape.types[c] = FShapes[r.tableIndex].types[static_cast<size_t>(r.columnIndex)];
      whole.push_back(r);
    }
    // Makes one foreign key per target table and relation kind, only when every key column of the
    // target is held by a whole relation of that kind. Example: customers is keyed on ["id"] and
    // an orders column is just a parent tag copying customers.id, so orders gets a foreign key
    // from that column to customers(id). A key that is only partly covered stops at the first gap
    // and is then dropped by the size check.
    for (size_t target = 0; target < FShapes.size(); ++target) {
      for (const TRelationKind kind : {TRelationKind::Parent, TRelationKind::Ref}) {
        const TDataSetTable& other = FRows.Table(static_cast<int>(target));
        if (other.description.key.empty()) continue;
        TForeignKey fk;
        fk.table = other.description.name;
        for (const String& key : other.description.key) {
          const auto holder =
              std::find_if(whole.begin(), whole.end(), [&](const TTableRelation& r) {
                return r.kind == kind && r.tableIndex == target && r.column == key;
              });
          if (holder == whole.end()) break;
          fk.columns.push_back(static_cast<size_t>(holder->holderColumn));
          fk.refColumns.push_back(key);
        }
        if (fk.columns.size() == other.description.key.size()) shape.foreignKeys.push_back(fk);
      }
    }
    // Types the data set names explicitly are applied last, so they override both the program's
    // types and those copied through relations.
    for (const auto& [name, type] : table.description.types) {
      const int c = ColumnIndex(names, name);
      if (c >= 0) shape.types[static_cast<size_t>(c)] = type;
    }
  }
}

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

// Scans every table's primary-key and foreign-key columns in order. The first column the output
// would leave out refuses the run, records the table and column, and stops the scan.
bool TDataSetRun::CheckKeysWritten(const TOutputDescription& AOutput) {
  const bool alias = !AOutput.aliasSymbol.empty();
  for (int i : FRows.Order()) {
    const TDataSetTable& table = FRows.Table(i);
    const std::vector<String>& names = table.program->ColumnNames();
    const TTableShape& shape = FShapes[static_cast<size_t>(i)];
    std::vector<size_t> keyed = shape.primaryKey;
    for (const TForeignKey& fk : shape.foreignKeys)
      keyed.insert(keyed.end(), fk.columns.begin(), fk.columns.end());
    for (size_t c : keyed) {
      if (IsWrittenColumn(names[c], alias, AOutput.aliasSymbol)) continue;
      Fail(TRunStatus::rsRefused,
           u"Column \"" + names[c] + u"\" of a key of table " + table.description.name +
               u" is not written: its name starts with \"" + AOutput.aliasSymbol +
               u"\", and a key is made of written columns.",
           table.description.name, names[c]);
      return false;
    }
  }
  return true;
}

// A completed run commits. If the commit throws, the failure is recorded and the code falls
// through to the rollback, so committedTo is set only after a commit that returned. A Break leaves
// the status completed, so it commits too.
void TDataSetRun::EndSession(TDatabaseSession& ASession) {
  if (FOutcome.status == TRunStatus::rsCompleted) {
    try {
      ASession.Commit();
      FOutcome.committedTo = ASession.TargetText();
      return;
    } catch (const rtl::Exception& e) {
      // The foreign keys or the commit itself, over the whole data set: no table to name.
      Fail(TRunStatus::rsFailed, e.Message());
    }
  }
  ASession.Rollback();
  FOutcome.rolledBack = true;
}

bool TDataSetRun::Prepare(const TDataSetDescription& ADataSet) {
  FOutcome = TDataSetOutcome();
  // The seed comes from SetSeed first, then from the file, then from the clock. The value chosen
  // is kept in FUsedSeed, so Seed() reports the one actually used.
  FUsedSeed = FSeed ? *FSeed : ADataSet.seed ? *ADataSet.seed : rtl::ClockSeed();
  try {
    FGenerator.SetMacroTagLines(ADataSet.macroTagLines);
    // The lists are shuffled by a stream of the seed of their own, as a single table's are.
    rtl::SeedStream(FUsedSeed, ~uint64_t{0});
    FGenerator.LoadRotates(ADataSet.rotates);
    FGenerator.SetRotateAsPatterns(ADataSet.rotateAsPatterns);
    FRows.Prepare(ADataSet, FGenerator, FUsedSeed);
    ShapeTables(ADataSet);
  } catch (const EDataSetError& e) {
    Fail(TRunStatus::rsRefused, e.Message(), e.Table(), e.Column());
    return false;
  } catch (const std::exception& e) {
    Fail(TRunStatus::rsFailed, rtl::ErrorText(e));
    return false;
  }
  // Run does nothing until this is set.
  FPrepared = true;
  return true;
}

TDataSetProblem OutcomeProblem(const TDataSetDescription& ADataSet,
                               const TDataSetOutcome& AOutcome) {
  TDataSetProblem p;
  p.file = ADataSet.file;
  p.table = AOutcome.table;
  p.column = AOutcome.column;
  p.message = AOutcome.message;
  // Takes the line of the last table with the outcome's name; a failure that names no matching
  // table leaves the line at its default.
  for (const TTableDescription& t : ADataSet.tables)
    if (t.name == AOutcome.table) p.line = t.line;
  return p;
}

const TDataSetOutcome& TDataSetRun::Run(const TDataSetTarget& ATarget,
                                        const TGenerateRun::TPump& APump,
                                        const TTableStart& AOnStart, const TTableDone& AOnDone,
                                        uint32_t AStepMs) {
  // Without a successful Prepare, or once a failure is recorded, Run returns the stored outcome
  // and writes nothing.
  if (!FPrepared || FOutcome.status != TRunStatus::rsCompleted) return FOutcome;
  const bool database = ATarget.kind == TDataSetTargetKind::Database;
  const TOutputDescription& out = ATarget.output;
  const bool json = out.kind == TOutputKind::JSONLines;
  // Files declare no keys; a database and an SQL script do, before anything is written.
  if (ATarget.kind != TDataSetTargetKind::Folder && !CheckKeysWritten(out)) return FOutcome;
  if (ATarget.kind == TDataSetTargetKind::Folder) {
    std::error_code error;
    fs::create_directories(fs::path(rtl::StringToUtf8(ATarget.folder)), error);
    if (error) {
      Fail(TRunStatus::rsFailed, u"Cannot create folder \"" + ATarget.folder + u"\": " +
                                     rtl::Utf8ToString(error.message()));
      return FOutcome;
    }
  }
  // An SQL script: every table's statements into one stream, through a temporary file that
  // replaces the script's file only when every table is made.
  const bool script = ATarget.kind == TDataSetTargetKind::SQLScript;
  std::unique_ptr<rtl::TReplacementFile> scriptFile;
  std::unique_ptr<rtl::THandleStream> scriptOut;
  std::unique_ptr<rtl::TCompressingStream> scriptCompressor;
  rtl::TStream* scriptStream = nullptr;
  if (script) {
    try {
      if (ATarget.script == u"-") {
        scriptOut = rtl::THandleStream::StdOutput();
        scriptStream = scriptOut.get();
      } else {
        scriptFile = std::make_unique<rtl::TReplacementFile>(ATarget.script);
        scriptStream = &scriptFile->Stream();
        // script.sql.gz, script.sql.zst: compressed as it is written.
        const rtl::TCompression compression = rtl::CompressionOfFileName(ATarget.script);
        if (compression != rtl::TCompression::None) {
          scriptCompressor = std::make_unique<rtl::TCompressingStream>(*scriptStream, compression,
                                                                       ATarget.script, FThreads);
          scriptStream = scriptCompressor.get();
        }
      }
      // The BEGIN goes only into part 1 and the COMMIT (in EndScript) only into the last part, so
      // the parts joined in order hold one transaction. In part 1 this is the script's first line,
      // so it carries the byte-order mark when the output asks for one.
      if (out.transaction && FPartK == 1)
        ScriptLine(*scriptStream, ATarget, SQLBeginText(out.nameQuotes), true);
    } catch (const rtl::Exception& e) {
      Fail(TRunStatus::rsFailed, e.Message());
      return FOutcome;
    }
  }
  std::unique_ptr<TDatabaseSession> session;
  if (database && FSessionOpener) {
    try {
      session = FSessionOpener(out.database, out.location);
    } catch (const rtl::Exception& e) {
      Fail(TRunStatus::rsFailed, e.Message());
      return FOutcome;
    }
  }
  // With a session, every table opens its connection through the session and shares its
  // transaction; without one, each table uses FDatabaseOpener on its own.
  const TDatabaseOpener opener = session ? session->Opener() : FDatabaseOpener;
  for (int i : FRows.Order()) {
    const TDataSetTable& table = FRows.Table(i);
    // The table's rows are made from its program; the description gives their count and
    // where they go.
    TRunDescription tableRun;
    // Only the name and row count go into this single table's description; its columns come from
    // the compiled program passed to SetTableRows.
    TTableDescription& made = tableRun.dataSet.tables.emplace_back();
    made.name = table.description.name;
    made.rows = table.rows;
    TOutputDescription& to = tableRun.output;
    // Starts from the data set's output and then overrides the table, kind and file for this
    // table.
    to = out;
    to.table = table.description.name;
    TTableOutcome done;
    done.table = table.description.name;
    if (database) {
      to.kind = TOutputKind::Database;
    } else if (script) {
      to.kind = TOutputKind::SQLText;
      to.createTable = true;
      to.transaction = false;  // one transaction round the whole script, when asked for
      // The byte-order mark starts the script: the first table's, or the BEGIN before it.
      if (i != FRows.Order().front() || (out.transaction && FPartK == 1)) to.byteOrderMark = false;
    } else {
      // For example, folder out, table customers and JSON Lines off give out/customers.csv,
      // followed by the target compression's ending.
      fs::path file = fs::path(rtl::StringToUtf8(ATarget.folder)) /
                      (rtl::StringToUtf8(table.description.name) + (json ? ".jsonl" : ".csv") +
                       rtl::StringToUtf8(rtl::CompressionEnding(ATarget.compression)));
      done.file = rtl::Utf8ToString(file.string());
      to.kind = json ? TOutputKind::JSONLines : TOutputKind::Delimited;
      to.file = done.file;
    }
    if (AOnStart) AOnStart(table.description.name, table.rows);
    TGenerateRun run(FGenerator, FProgress, FCompleteEvent);
    run.SetSeed(FUsedSeed);
    run.SetThreads(FThreads);
    run.SetPart(FPartK, FPartN);
    if (opener) run.SetDatabaseOpener(opener);
    if (script)
      run.SetFileWriterFactory([&] { return std::make_unique<TLineWriter>(*scriptStream, true); });
    run.SetTableRows(table.program, FRows.RowsOf(i), FShapes[static_cast<size_t>(i)]);
    done.run = run.Execute(tableRun, APump, AStepMs);
    FOutcome.tables.push_back(done);
    if (AOnDone) AOnDone(done);
    // The first table that does not complete stops the loop. Its outcome is already pushed, so it
    // is the last entry in tables, and no later table is made.
    if (done.run.Status != TRunStatus::rsCompleted) {
      Fail(done.run.Status, done.run.Message, table.description.name, done.run.Subject);
      break;
    }
    // A Break keeps the status completed but skips the remaining tables; EndSession still commits
    // and EndScript still ends the transaction.
    if (done.run.Broken) {
      FOutcome.broken = true;
      break;
    }
  }
  // The session and the script are ended after the loop on every path past their opening,
  // including a Break or a failed table.
  if (session) EndSession(*session);
  if (script) EndScript(scriptFile.get(), scriptCompressor.get(), *scriptStream, ATarget);
  return FOutcome;
}

void TDataSetRun::ScriptLine(rtl::TStream& AStream, const TDataSetTarget& ATarget,
                             const String& ALine, bool AFirst) {
  // Each call writes through a writer of its own that is closed at once, before any other writer
  // on the same stream starts.
  TLineWriter writer(AStream, true);
  // The byte-order mark goes only on the script's first line (the BEGIN) and only when the output
  // asks for it; COMMIT passes false.
  writer.SetWriteBOM(AFirst && ATarget.output.byteOrderMark);
  if (ATarget.output.lineEnds == TLineEnds::Unix) writer.SetLineBreak(u"\n");
  writer.WriteLine(ALine);
  writer.Close();
}

void TDataSetRun::EndScript(rtl::TReplacementFile* AFile, rtl::TCompressingStream* ACompressor,
                            rtl::TStream& AStream, const TDataSetTarget& ATarget) {
  // After a failure the temporary file is abandoned, so the script's existing file stays as it
  // was; output already sent to standard output stays written.
  if (FOutcome.status != TRunStatus::rsCompleted) {
    if (AFile) AFile->Abandon();
    return;
  }
  try {
    // A script broken off keeps its complete statements and still ends its transaction.
    if (ATarget.output.transaction && (FPartK == FPartN || FOutcome.broken))
      ScriptLine(AStream, ATarget, SQLCommitText(ATarget.output.nameQuotes), false);
    // The compressed stream ends before the file is put in place: a script whose end
    // was not written is no script.
    if (ACompressor) ACompressor->Finish();
    if (AFile) {
      AFile->Commit();
    } else {
      // Without a replacement file the script went to standard output, which is never compressed,
      // so the stream is the handle stream and only needs flushing.
      static_cast<rtl::THandleStream&>(AStream).FlushBuffer();
    }
  } catch (const rtl::Exception& e) {
    // A failure while ending also abandons the file and is recorded, so a script whose end was not
    // written never replaces the old file.
    if (AFile) AFile->Abandon();
    Fail(TRunStatus::rsFailed, e.Message());
  }
}
