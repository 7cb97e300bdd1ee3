// Runs loaded into a PostgreSQL server of the test's own (support/PostgresServer.h), read
// back through libpq.
#include "db/PostgresOutput.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <optional>
#include <string>
#include <vector>

#include "db/DatabaseOutputs.h"
#include "db/TableSources.h"
#include "generator/RowValueGenerator.h"
#include "progress/MsgEvent.h"
#include "progress/Progress.h"
#include "run/GenerateRun.h"
#include "support/PostgresServer.h"

namespace {

using rtl::String;
using test_support::TestPostgres;

using Row = std::vector<std::optional<std::string>>;  // nullopt: NULL

// Each test gets its own server, or is skipped when none can be started. The inputs point at that
// server with the table "people" and three threads, and OpenDatabaseOutput is set as the opener,
// so gmSQL runs load into the database.
struct PostgresRun : ::testing::Test {
  void SetUp() override {
    // GTEST_SKIP inside SetUp ends SetUp and skips the test body, so pg is left null only in tests
    // that never run.
    if (!TestPostgres::Available()) GTEST_SKIP() << TestPostgres::kMissing;
    pg = std::make_unique<TestPostgres>();
    ASSERT_TRUE(pg->Started()) << pg->Log();
    in.Database = TDatabaseKind::PostgreSQL;
    in.DatabaseLocation = rtl::Utf8ToString(pg->ConnInfo());
    in.SQLTableName = u"people";
    run.SetThreads(3);
    run.SetDatabaseOpener(OpenDatabaseOutput);
  }

  // Every row of a query, NULL told apart from the empty text.
  std::vector<Row> Select(const std::string& sql) {
    std::vector<Row> rows;
    // Each call opens its own connection, separate from the one the run uses, so it sees only what
    // the run has committed.
    PGconn* c = PQconnectdb(pg->ConnInfo().c_str());
    PGresult* r = PQexec(c, sql.c_str());
    // A failed query is reported but does not stop the test; a failed result has no tuples, so the
    // returned list is empty.
    if (PQresultStatus(r) != PGRES_TUPLES_OK) ADD_FAILURE() << sql << ": " << PQerrorMessage(c);
    for (int i = 0; i < PQntuples(r); ++i) {
      Row row;
      for (int j = 0; j < PQnfields(r); ++j) {
        // A NULL becomes nullopt; any other value is copied with its reported length.
        if (PQgetisnull(r, i, j))
          row.emplace_back();
        else
          row.emplace_back(std::string(PQgetvalue(r, i, j), PQgetlength(r, i, j)));
      }
      rows.push_back(std::move(row));
    }
    PQclear(r);
    PQfinish(c);
    return rows;
  }
  // pg->Query returns an empty text on success. An ASSERT in a void helper returns only from Exec,
  // so the test itself carries on.
  void Exec(const std::string& sql) { ASSERT_EQ(pg->Query(sql), "") << sql; }

  std::unique_ptr<TestPostgres> pg;
  // run is built from this generator, progress and done. Members are initialised in the order they
  // are declared, so these three have to stay above run.
  TRowValueGenerator quorvane;
  TProgress progress;
  TMsgEvent done;
  TGenerateRun run{quorvane, progress, done};
  TGenerateInputs in;
};

TEST_F(PostgresRun, CopiesTheRowsIntoANewTableAndTheyReadBackAsMade) {
  // What COPY's text format escapes (tab, line feed, carriage return, backslash), quotes,
  // non-ASCII, a hidden column, a schema; two blocks of rows on three threads.
  in.Columns.SetText(
      u"id=%%ROW%%\nOdd Name=a\\tb\\nc\\rd\\\\e'f\"g \u00e9\U0001F600\n@hidden=x\nlast=\\\\N");
  // The quoted mixed-case name is kept exactly. information_schema therefore shows 'People', and
  // the queries below have to quote "People".
  in.SQLTableName = u"public.People";
  in.Rows = u"5000";
  const TRunOutcome& o = run.Execute(in, gmSQL);
  ASSERT_EQ(o.Status, TRunStatus::rsCompleted) << rtl::StringToUtf8(o.Message);
  EXPECT_EQ(
      o.CompletionText,
      u"Completed. 5000 rows loaded into table public.People of PostgreSQL database postgres.");
  // The @hidden column is made but never created in the table, so only three columns exist.
  EXPECT_EQ(Select("SELECT column_name, data_type FROM information_schema.columns "
                   "WHERE table_name = 'People' ORDER BY ordinal_position"),
            (std::vector<Row>{{"id", "bigint"}, {"Odd Name", "text"}, {"last", "text"}}));
  const std::vector<Row> rows =
      Select("SELECT id, \"Odd Name\", last FROM \"People\" ORDER BY id::int");
  ASSERT_EQ(rows.size(), 5000u);
  // Row i holds id i+1. The last column's value is the two characters \N, which arrive as text and
  // not as NULL, so the backslash survived COPY's escaping.
  for (size_t i = 0; i < rows.size(); ++i)
    ASSERT_EQ(rows[i],
              (Row{std::to_string(i + 1), "a\tb\nc\rd\\e'f\"g \xC3\xA9\xF0\x9F\x98\x80", "\\N"}))
        << i;
}

TEST_F(PostgresRun, AServerErrorRollsBackAndShowsTheServersText) {
  // The table already exists with an integer id, so the run appends to it instead of creating a
  // table.
  Exec("CREATE TABLE people (id integer, name text); INSERT INTO people VALUES (1, 'old');");
  // No row is an integer: the server refuses the COPY once the rows have been sent.
  in.Columns.SetText(u"id=%%ROW%%x\nname=new");
  in.Rows = u"20000";
  const TRunOutcome& o = run.Execute(in, gmSQL);
  EXPECT_EQ(o.Status, TRunStatus::rsFailed);
  EXPECT_NE(rtl::StringToUtf8(o.Message).find("invalid input syntax for type integer: \"1x\""),
            std::string::npos)
      << rtl::StringToUtf8(o.Message);
  // No rows are counted, and the table still holds only its old row: nothing of the failed load is
  // committed.
  EXPECT_EQ(o.Rows, 0);
  EXPECT_EQ(Select("SELECT id::text, name FROM people"), (std::vector<Row>{{"1", "old"}}));
  // A table of other columns: the server names the one it lacks.
  TProgress p;
  // A second run gets a progress object of its own but reuses the same done event.
  TGenerateRun again(quorvane, p, done);
  again.SetDatabaseOpener(OpenDatabaseOutput);
  in.Columns.SetText(u"nickname=x");
  const TRunOutcome& o2 = again.Execute(in, gmSQL);
  EXPECT_EQ(o2.Status, TRunStatus::rsFailed);
  // The whole message is compared: "PostgreSQL: " followed by the server's own text, with the two
  // spaces after ERROR:.
  EXPECT_EQ(rtl::StringToUtf8(o2.Message),
            "PostgreSQL: ERROR:  column \"nickname\" of relation \"people\" does not exist");
}

TEST_F(PostgresRun, ABreakCommitsTheCompleteRowsSoFar) {
  in.Columns.SetText(u"id=%%ROW%%");
  // The row count is large enough that the run is still loading when the break arrives.
  in.Rows = u"100000000";
  ASSERT_TRUE(run.Prepare(in, gmSQL)) << rtl::StringToUtf8(run.Outcome().Message);
  run.Start();
  while (progress.Position() < 10000) std::this_thread::yield();
  progress.BreakClick();
  // Wait comes before Finish, so the outcome is read only once the run has stopped.
  run.Wait({});
  const TRunOutcome& o = run.Finish();
  // A break is not a failure: the status is completed, with Broken set.
  ASSERT_EQ(o.Status, TRunStatus::rsCompleted) << rtl::StringToUtf8(o.Message);
  EXPECT_TRUE(o.Broken);
  EXPECT_GE(o.Rows, 10000);
  // The count equals the maximum and the minimum is 1, so the committed ids are exactly 1..Rows
  // with no gaps.
  EXPECT_EQ(Select("SELECT count(*)::text, min(id::int)::text, max(id::int)::text FROM people"),
            (std::vector<Row>{{std::to_string(o.Rows), "1", std::to_string(o.Rows)}}));
}

TEST_F(PostgresRun, NullsAndEmptyTextStayApart) {
  TDatabaseRequest request;
  request.Kind = TDatabaseKind::PostgreSQL;
  request.Location = rtl::Utf8ToString(pg->ConnInfo());
  request.Table = u"v";
  request.Columns = {u"a", u"b"};
  // Written lists the indexes of the columns that are written; here it is both of them.
  request.Written = {0, 1};
  auto out = OpenPostgresOutput(request);
  TByteBuffer bytes;
  std::vector<uint32_t> ends;
  // In the second row, column a holds the text \N. COPY's text format would read that as NULL
  // unless it is escaped.
  const std::vector<std::vector<rtl::StringView>> values = {{u"", u""}, {u"\\N", u"x"}};
  // A 1 marks that column as NULL. The expected result is therefore NULL and "" for the first row,
  // and "\N" and NULL for the second.
  const std::vector<std::vector<uint8_t>> nulls = {{1, 0}, {0, 1}};
  for (size_t r = 0; r < values.size(); ++r) {
    // ends records each row's end offset within bytes, and WriteRows receives these offsets
    // together with the row count.
    out->Encoder().AppendRow(static_cast<int64_t>(r + 1), values[r], nulls[r], bytes, false);
    ends.push_back(static_cast<uint32_t>(bytes.Size()));
  }
  out->WriteRows(bytes.View(), ends.data(), ends.size());
  out->Commit();
  // NULLS LAST puts the row whose b is the empty text first.
  EXPECT_EQ(Select("SELECT a, b FROM v ORDER BY b NULLS LAST"),
            (std::vector<Row>{{std::nullopt, ""}, {"\\N", std::nullopt}}));
}

TEST_F(PostgresRun, ColumnsTakeTheirInferredTypesAndTheValuesLoad) {
  in.Columns.SetText(
      u"id=%%ROW%%\namount=%%NUM:0.00,99.99%%\nborn=%%DATE:0001-01-01,9999-12-31%%\n"
      u"seen=%%DATETIME:2020-01-01 00:00:00,2020-12-31 23:59:59%%\nnow=%%DATETIME%%\n"
      u"u=%%UUID%%\nmaybe=%%NULL:50%%\nn=%%NUM:-5,5%%");
  in.Rows = u"5000";
  const TRunOutcome& o = run.Execute(in, gmSQL);
  ASSERT_EQ(o.Status, TRunStatus::rsCompleted) << rtl::StringToUtf8(o.Message);
  // %%NUM:0.00,99.99%% has two decimals and becomes numeric with scale 2, while %%NUM:-5,5%% has
  // none and becomes bigint. %%NULL:50%% becomes text, and the tags for dates, date-times and
  // UUIDs become their own types.
  EXPECT_EQ(Select("SELECT column_name, data_type, numeric_precision, numeric_scale FROM "
                   "information_schema.columns WHERE table_name = 'people' ORDER BY "
                   "ordinal_position"),
            (std::vector<Row>{{"id", "bigint", "64", "0"},
                              {"amount", "numeric", "38", "2"},
                              {"born", "date", std::nullopt, std::nullopt},
                              {"seen", "timestamp without time zone", std::nullopt, std::nullopt},
                              {"now", "timestamp without time zone", std::nullopt, std::nullopt},
                              {"u", "uuid", std::nullopt, std::nullopt},
                              {"maybe", "text", std::nullopt, std::nullopt},
                              {"n", "bigint", "64", "0"}}));
  // As text the largest id would be '999', and sum(amount) would not exist.
  EXPECT_EQ(Select("SELECT max(id)::text, pg_typeof(sum(amount))::text, sum(amount) > 0, "
                   "min(n)::text, max(n)::text, count(DISTINCT u)::text FROM people"),
            (std::vector<Row>{{"5000", "numeric", "t", "-5", "5", "5000"}}));
  EXPECT_EQ(Select("SELECT count(*) FILTER (WHERE seen >= '2020-01-01' AND seen < '2021-01-01' "
                   "AND amount BETWEEN 0 AND 99.99)::text, count(*) FILTER (WHERE maybe IS "
                   "NULL) > 1000 FROM people"),
            (std::vector<Row>{{"5000", "t"}}));
}

// Rows loaded through an output's own encoder, then committed.
void LoadInto(TDatabaseOutput& out, const std::vector<std::vector<rtl::StringView>>& ARows,
              const std::vector<std::vector<uint8_t>>& ANulls = {}) {
  TByteBuffer bytes;
  std::vector<uint32_t> ends;
  for (size_t r = 0; r < ARows.size(); ++r) {
    // Rows beyond the end of ANulls get an empty vector of null flags.
    out.Encoder().AppendRow(static_cast<int64_t>(r + 1), ARows[r],
                            r < ANulls.size() ? ANulls[r] : std::vector<uint8_t>{}, bytes, false);
    ends.push_back(static_cast<uint32_t>(bytes.Size()));
  }
  out.WriteRows(bytes.View(), ends.data(), ends.size());
  out.Commit();
}

void Load(const TDatabaseRequest& ARequest, const std::vector<std::vector<rtl::StringView>>& ARows,
          const std::vector<std::vector<uint8_t>>& ANulls = {}) {
  // The output is opened, loaded and committed, then destroyed at the end of this statement.
  LoadInto(*OpenPostgresOutput(ARequest), ARows, ANulls);
}

TEST_F(PostgresRun, ANullLoadsIntoEveryTypedColumn) {
  TDatabaseRequest request;
  request.Kind = TDatabaseKind::PostgreSQL;
  request.Location = rtl::Utf8ToString(pg->ConnInfo());
  request.Table = u"v";
  request.Columns = {u"i", u"d", u"t", u"u", u"b", u"x"};
  request.Written = {0, 1, 2, 3, 4, 5};
  // Types follow Columns by position. Numeric with 3 keeps three places, so -0.500 reads back
  // unchanged.
  request.Types = {{TColumnKind::Integer}, {TColumnKind::Date},    {TColumnKind::Timestamp},
                   {TColumnKind::Uuid},    {TColumnKind::Boolean}, {TColumnKind::Numeric, 3}};
  // The first row holds boundary values such as the smallest int64 and the first and last dates;
  // the second row is NULL in all six columns.
  Load(request,
       {{u"-9223372036854775808", u"0001-01-01", u"9999-12-31 23:59:59",
         u"1b4e28ba-2fa1-41d2-883f-0016d3cca427", u"true", u"-0.500"},
        {u"", u"", u"", u"", u"", u""}},
       {{0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}});
  // Row(6) is six nullopt values: the all-NULL row, sorted last.
  EXPECT_EQ(Select("SELECT i::text, d::text, t::text, u::text, b::text, x::text FROM v ORDER BY i "
                   "NULLS LAST"),
            (std::vector<Row>{{"-9223372036854775808", "0001-01-01", "9999-12-31 23:59:59",
                               "1b4e28ba-2fa1-41d2-883f-0016d3cca427", "true", "-0.500"},
                              Row(6)}));
}

TEST_F(PostgresRun, KeysAreAddedAfterTheRowsToATableTheLoadCreates) {
  auto request = [&](const char16_t* table) {
    TDatabaseRequest r;
    r.Kind = TDatabaseKind::PostgreSQL;
    r.Location = rtl::Utf8ToString(pg->ConnInfo());
    r.Table = table;
    // @tmp is not in Written, so only id and parent become columns, and the primary key is set on
    // column 0, id.
    r.Columns = {u"id", u"@tmp", u"parent"};
    r.Written = {0, 2};
    r.Types = {{TColumnKind::Integer}, {}, {TColumnKind::Integer}};
    r.PrimaryKey = {0};
    return r;
  };
  auto constraints = [&](const std::string& table) {
    return Select(
        "SELECT constraint_type::text FROM information_schema.table_constraints WHERE "
        "table_name = '" +
        table + "' AND constraint_type IN ('PRIMARY KEY', 'FOREIGN KEY') ORDER BY 1");
  };
  Load(request(u"public.parent"), {{u"1", u"", u"0"}, {u"2", u"", u"0"}});
  TDatabaseRequest child = request(u"child");
  // Column index 2, parent, refers to id of public.parent.
  child.ForeignKeys = {{{2}, u"public.parent", {u"id"}}};
  Load(child, {{u"10", u"", u"1"}, {u"11", u"", u"2"}, {u"12", u"", u"2"}});
  EXPECT_EQ(constraints("parent"), (std::vector<Row>{{"PRIMARY KEY"}}));
  EXPECT_EQ(constraints("child"), (std::vector<Row>{{"FOREIGN KEY"}, {"PRIMARY KEY"}}));

  // The server checks the keys over the whole table before the commit: a load that breaks
  // one leaves nothing, and the message is the server's.
  struct Case {
    const char* what;
    const char16_t* table;
    bool foreign;
    std::vector<std::vector<rtl::StringView>> rows;
    const char* message;
  } cases[] = {
      {"a row without its parent",
       u"orphans",
       true,
       {{u"1", u"", u"1"}, {u"2", u"", u"3"}},
       "violates foreign key constraint"},
      {"a repeated primary key",
       u"twins",
       false,
       {{u"1", u"", u"0"}, {u"1", u"", u"0"}},
       "could not create unique index"},
  };
  // Each load must throw EDatabaseError, and afterwards to_regclass must find no table of that
  // name.
  for (const Case& c : cases) {
    TDatabaseRequest r = request(c.table);
    if (c.foreign) r.ForeignKeys = child.ForeignKeys;
    try {
      Load(r, c.rows);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(rtl::StringToUtf8(e.Message()).find(c.message), std::string::npos)
          << c.what << ": " << rtl::StringToUtf8(e.Message());
    }
    EXPECT_EQ(Select("SELECT to_regclass('" + rtl::StringToUtf8(c.table) + "') IS NULL"),
              (std::vector<Row>{{"t"}}))
        << c.what;
  }

  // A table that exists keeps its own keys: none are added, the rows go in.
  Exec("CREATE TABLE mine (id bigint, parent bigint)");
  // The existing table was created without keys. The same request still asks for a primary key,
  // yet the duplicate ids load and no constraint is added.
  Load(request(u"mine"), {{u"1", u"", u"0"}, {u"1", u"", u"0"}});
  EXPECT_EQ(constraints("mine"), std::vector<Row>{});
  EXPECT_EQ(Select("SELECT count(*)::text FROM mine"), (std::vector<Row>{{"2"}}));
}

// A session's tables share one transaction: their foreign keys are added by the session's
// Commit, over every table loaded (so a table may refer to one loaded after it), and a key
// the rows break, or a Rollback, leaves none of the tables.
TEST_F(PostgresRun, ASessionAddsTheForeignKeysOnceEveryTableIsIn) {
  // Kind and Location are not set here; the session that opens each table was opened with them.
  auto request = [&](const char16_t* table, bool child) {
    TDatabaseRequest r;
    r.Table = table;
    r.Columns = {u"id", u"parent"};
    r.Written = {0, 1};
    r.Types = {{TColumnKind::Integer}, {TColumnKind::Integer}};
    r.PrimaryKey = {0};
    if (child) r.ForeignKeys = {{{1}, u"parents", {u"id"}}};
    return r;
  };
  const rtl::String location = rtl::Utf8ToString(pg->ConnInfo());
  const std::string tables =
      "SELECT count(*)::text FROM pg_tables WHERE schemaname = 'public' AND tablename IN "
      "('parents', 'children')";
  struct Case {
    const char* what;
    std::vector<std::vector<rtl::StringView>> children;
    bool rollback;
    const char* message;  // of the commit; empty: it commits
  } cases[] = {
      {"a row without its parent",
       {{u"10", u"1"}, {u"11", u"3"}},
       false,
       "violates foreign key constraint"},
      {"a rollback", {{u"10", u"1"}}, true, ""},
      {"every parent there", {{u"10", u"1"}, {u"11", u"2"}, {u"12", u"2"}}, false, ""},
  };
  for (const Case& c : cases) {
    // Each case opens a new session, so nothing left from an earlier case is carried over.
    auto session = OpenDatabaseSession(TDatabaseKind::PostgreSQL, location);
    EXPECT_EQ(rtl::StringToUtf8(session->TargetText()), "PostgreSQL database postgres");
    // The children first: their key waits for the parents.
    LoadInto(*session->OpenTable(request(u"children", true)), c.children);
    // The parents hold ids 1 and 2, so a child whose parent is 3 breaks the key.
    LoadInto(*session->OpenTable(request(u"parents", false)), {{u"1", u"0"}, {u"2", u"0"}});
    // Nothing shows outside the transaction before its end.
    EXPECT_EQ(Select(tables), (std::vector<Row>{{"0"}})) << c.what;
    std::string message;
    if (c.rollback) {
      session->Rollback();
    } else {
      try {
        session->Commit();
      } catch (const EDatabaseError& e) {
        message = rtl::StringToUtf8(e.Message());
      }
    }
    // Only the "every parent there" case reaches this branch.
    if (!*c.message && !c.rollback) {
      EXPECT_EQ(message, "") << c.what;
      // convalidated is true, so the foreign key was checked against the rows that were loaded.
      EXPECT_EQ(Select("SELECT conrelid::regclass::text, convalidated::text FROM pg_constraint "
                       "WHERE contype = 'f'"),
                (std::vector<Row>{{"children", "true"}}));
      EXPECT_EQ(Select("SELECT count(*)::text FROM children c JOIN parents p ON p.id = c.parent"),
                (std::vector<Row>{{"3"}}));
    } else {
      // In the rollback case both texts are empty, and find of an empty text returns 0, not npos,
      // so the check passes.
      EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
      EXPECT_EQ(Select(tables), (std::vector<Row>{{"0"}})) << c.what;
    }
  }
}

TEST(PostgresOutput, MessagesNeverShowThePassword) {
  // No server is needed: the socket folder does not exist, or the string does not read.
  struct Case {
    const char* conninfo;
    const char* expected;  // the start of the message
  } cases[] = {
      {"host=/nonexistent/qvrn port=5 user=qvrn password=Sekrit-123 dbname=Sekrit-123",
       "Cannot connect to PostgreSQL: "},
      {"postgresql://qvrn:Sekrit-123@/postgres?host=/nonexistent/qvrn&port=5",
       "Cannot connect to PostgreSQL: "},
      {"host=/nonexistent password Sekrit-123", "The PostgreSQL connection string cannot be read"},
  };
  for (const Case& c : cases) {
    TDatabaseRequest request;
    request.Kind = TDatabaseKind::PostgreSQL;
    request.Location = rtl::Utf8ToString(c.conninfo);
    request.Table = u"t";
    request.Columns = {u"a"};
    request.Written = {0};
    try {
      OpenPostgresOutput(request);
      ADD_FAILURE() << c.conninfo << ": no error";
    } catch (const EDatabaseError& e) {
      const std::string message = rtl::StringToUtf8(e.Message());
      // rfind with position 0 returns 0 only when the message starts with the expected text.
      EXPECT_EQ(message.rfind(c.expected, 0), 0u) << message;
      EXPECT_EQ(message.find("Sekrit"), std::string::npos) << message;
    }
  }
  // Each occurrence of "pw" becomes eight asterisks, whatever the password's length, and the empty
  // entry in the list masks nothing.
  EXPECT_EQ(HideSecrets(u"a pw and pw", {u"pw", u""}), u"a ******** and ********");
}

TEST(PostgresOutput, TheReaderOfTablesConnectsWithTheSameMessages) {
  // No server is needed: the socket folder does not exist, or the string does not read.
  for (const char* conninfo :
       {"host=/nonexistent/qvrn port=5 user=qvrn password=Sekrit-123 dbname=Sekrit-123",
        "postgresql://qvrn:Sekrit-123@/postgres?host=/nonexistent/qvrn&port=5",
        "host=/nonexistent password Sekrit-123"}) {
    std::string output, source;
    try {
      TDatabaseRequest request;
      request.Kind = TDatabaseKind::PostgreSQL;
      request.Location = rtl::Utf8ToString(conninfo);
      request.Table = u"t";
      request.Columns = {u"a"};
      request.Written = {0};
      OpenPostgresOutput(request);
      ADD_FAILURE() << conninfo << ": the output opened";
    } catch (const EDatabaseError& e) {
      output = rtl::StringToUtf8(e.Message());
    }
    try {
      OpenPostgresSource(conninfo, "public");
      ADD_FAILURE() << conninfo << ": the reader opened";
    } catch (const EDatabaseError& e) {
      source = rtl::StringToUtf8(e.Message());
    }
    EXPECT_FALSE(output.empty()) << conninfo;
    // For the same connection string, the reader of tables and the output must fail with exactly
    // the same message.
    EXPECT_EQ(source, output) << conninfo;
  }
}

TEST(HideSecrets, MasksThePasswordAsAValueNeverLettersOfTheMessage) {
  struct Case {
    const char16_t* text;
    const char16_t* password;
    const char16_t* expected;
  } cases[] = {
      // A short password inside the message's words is no password there.
      {u"Cannot connect to PostgreSQL: connection refused", u"o",
       u"Cannot connect to PostgreSQL: connection refused"},
      {u"password authentication failed for user \"qvrn\"", u"pass",
       u"password authentication failed for user \"qvrn\""},
      // As the value of the connection string or of a URI it is masked.
      {u"bad conninfo host=x password=o port=1", u"o",
       u"bad conninfo host=x password=******** port=1"},
      {u"at postgresql://me:o@db/x", u"o", u"at postgresql://me:********@db/x"},
      {u"o", u"o", u"********"},
      {u"'s3 cr!t' in a quote", u"s3 cr!t", u"'********' in a quote"},
      // One of punctuation cannot be told from the message: masked wherever it stands.
      {u"key=a!b", u"!", u"key=a********b"},
  };
  // Each case passes a list holding only its one password.
  for (const Case& c : cases)
    EXPECT_EQ(rtl::StringToUtf8(HideSecrets(c.text, {c.password})), rtl::StringToUtf8(c.expected))
        << rtl::StringToUtf8(c.text);
}

}  // namespace
