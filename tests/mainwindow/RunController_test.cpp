#include "mainwindow/RunController.h"

#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "../ui/QtTestSupport.h"
#include "mainwindow/GenerateRefusals.h"
#include "progress/MsgEvent.h"
#include "progress/Progress.h"
#include "rtl/Strings.h"
#include "run/GenerateInputs.h"
#include "textio/LineStore.h"
#include "ui/QtText.h"

// The states by name in a failure's message (found by argument lookup, so beside the type).
static void PrintTo(TRunState AState, std::ostream* os) {
  static const char* const names[] = {"Idle", "Running", "Stopping", "Finishing"};
  *os << names[static_cast<int>(AState)];
}

namespace {

using States = std::vector<TRunState>;

std::string ReadFile(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// A controller without a window, with a record of what it reported.
class RunControllerTest : public ::testing::Test {
 protected:
  RunControllerTest() {
    in.Columns.SetText(u"a=[0-9]{3}");
    in.Rows = u"5";
    progress.OnStart = [this](TProgress&) { ++workerStarts; };
    Watch(*runner);
  }

  // Records the states, and what the owner sees in ResultReady and Finished.
  void Watch(TRunController& r) {
    QObject::connect(&r, &TRunController::StateChanged,
                     [this](TRunState state) { states.push_back(state); });
    QObject::connect(&r, &TRunController::ResultReady, [this, &r](const TRunEnd& end) {
      readyState = r.State();
      readyStarted = end.Started;
      if (end.Started) {
        collected = r.CollectedLines().Count();
        headerWritten = r.HeaderWritten();
      }
    });
    QObject::connect(&r, &TRunController::Finished, [this, &r](const TRunEnd& end) {
      idleWhenFinished = r.IsIdle();
      ends.push_back(end);
    });
  }

  bool WaitForEnd(int ATimeoutMs = 120000) {
    return QTest::qWaitFor([this] { return !ends.empty(); }, ATimeoutMs);
  }
  // Calls AAction once the worker has made some rows.
  void WhenRowsFlow(std::function<void()> AAction) {
    rowsFlow.disconnect();
    rowsFlow.setInterval(5);
    QObject::connect(&rowsFlow, &QTimer::timeout, [this, AAction] {
      if (progress.Position() < 1000) return;
      rowsFlow.stop();
      AAction();
    });
    rowsFlow.start();
  }
  rtl::String Path(const char* name) const { return RS(dir.filePath(QString::fromLatin1(name))); }

  QApplication& app = TestApp();
  QTemporaryDir dir;
  TProgress progress;
  std::unique_ptr<TRunController> runner = std::make_unique<TRunController>(progress);
  TGenerateInputs in;
  int workerStarts = 0;

  States states;
  TRunState readyState = TRunState::Idle;
  bool readyStarted = false;
  int64_t collected = -1;
  bool headerWritten = false;
  bool idleWhenFinished = false;
  std::vector<TRunEnd> ends;
  QTimer rowsFlow;
};

TEST_F(RunControllerTest, AStartedRunEndsFromTheEventLoopAndHandsOverItsLines) {
  struct Case {
    TGenerateMode mode;
    const char16_t* headerLine;  // as the run made it once prepared
    int64_t collected;           // lines the run leaves for its owner
    bool header;                 // the first of them is the header line
    const char16_t* completion;
  } cases[] = {
      {gmList, u"\"a\"", 6, true, u""},
      {gmSQL, u"'a'", 5, false, u"5 SQL statements generated."},
      {gmFile, u"\"a\"", 0, true, u"Completed. 5 rows generated."},
  };
  in.SQLTableName = u"t";
  in.OutputFile = Path("out.csv");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    states.clear();
    ends.clear();
    rtl::String header;
    TRunSetup setup;
    setup.Prepared = [&header](const TGenerateRun& run) { header = run.HeaderLine(); };
    ASSERT_TRUE(runner->Start(in, c.mode, setup));
    // Start returns with the worker going; the end comes from the event loop.
    EXPECT_EQ(runner->State(), TRunState::Running);
    EXPECT_TRUE(ends.empty());
    // A second start while a run lasts is turned down and changes nothing.
    EXPECT_FALSE(runner->Start(in, c.mode));
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(header, c.headerLine);
    EXPECT_EQ(states, (States{TRunState::Running, TRunState::Finishing, TRunState::Idle}));
    EXPECT_EQ(readyState, TRunState::Finishing);
    EXPECT_TRUE(readyStarted);
    EXPECT_EQ(collected, c.collected);
    EXPECT_EQ(headerWritten, c.header);
    EXPECT_TRUE(idleWhenFinished);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].Mode, c.mode);
    EXPECT_TRUE(ends[0].Started);
    EXPECT_EQ(ends[0].Outcome.Status, TRunStatus::rsCompleted);
    EXPECT_EQ(ends[0].Outcome.Rows, 5);
    EXPECT_EQ(ends[0].Outcome.CompletionText, c.completion);
  }
  EXPECT_EQ(workerStarts, 3);
  EXPECT_EQ(ReadFile(QS(Path("out.csv"))).size(), 5u + 5 * 7);  // "a" and five "ddd", quoted
}

TEST_F(RunControllerTest, ABreakStopsTheWorkerAfterACompleteRow) {
  // The Break button acts on the progress alone; the controller notices it too.
  struct Case {
    const char* how;
    void (*breakRun)(TRunController&, TProgress&);
  } cases[] = {
      {"Break", [](TRunController& r, TProgress&) { r.Break(); }},
      {"the Break button", [](TRunController&, TProgress& p) { p.BreakClick(); }},
  };
  in.Rows = u"2000000000";
  in.OutputFile = Path("long.csv");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    states.clear();
    ends.clear();
    WhenRowsFlow([&] { c.breakRun(*runner, progress); });
    ASSERT_TRUE(runner->Start(in, gmFile));
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(states, (States{TRunState::Running, TRunState::Stopping, TRunState::Finishing,
                              TRunState::Idle}));
    ASSERT_EQ(ends.size(), 1u);
    const TRunOutcome& o = ends[0].Outcome;
    EXPECT_EQ(o.Status, TRunStatus::rsCompleted);
    EXPECT_TRUE(o.Broken);
    EXPECT_GE(o.Rows, 1000);
    EXPECT_LT(o.Rows, 2000000000);
    // The file holds the header and every row written, each whole.
    EXPECT_EQ(ReadFile(QS(Path("long.csv"))).size(), static_cast<size_t>(5 + o.Rows * 7));
  }
  // Without a worker there is nothing to stop.
  states.clear();
  runner->Break();
  EXPECT_TRUE(states.empty());
  EXPECT_TRUE(runner->IsIdle());
}

TEST_F(RunControllerTest, ARefusedRunEndsBeforeStartReturnsWithoutAWorker) {
  struct Case {
    TGenerateMode mode;
    const char16_t* rows;
    TRunStatus status;
    TRunRefusal refusal;
    const char16_t* message;  // as the window says it
  } cases[] = {
      {gmFile, u"5", TRunStatus::rsRefused, TRunRefusal::NoOutputFile,
       u"Please, enter Output File Name."},
      {gmSQL, u"5", TRunStatus::rsRefused, TRunRefusal::NoTableName,
       u"Please, enter SQL Table Name."},
      {gmList, u"12a", TRunStatus::rsInvalidInput, TRunRefusal::RowCount,
       u"'12a' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    states.clear();
    ends.clear();
    in.Rows = c.rows;
    bool prepared = false;
    TRunSetup setup;
    setup.Prepared = [&prepared](const TGenerateRun&) { prepared = true; };
    ASSERT_TRUE(runner->Start(in, c.mode, setup));
    EXPECT_TRUE(runner->IsIdle());
    EXPECT_EQ(states, (States{TRunState::Running, TRunState::Finishing, TRunState::Idle}));
    EXPECT_EQ(readyState, TRunState::Finishing);
    EXPECT_FALSE(readyStarted);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_FALSE(ends[0].Started);
    EXPECT_EQ(ends[0].Outcome.Status, c.status);
    EXPECT_EQ(ends[0].Outcome.Refusal, c.refusal);
    EXPECT_EQ(GenerateRefusalText(ends[0].Outcome), c.message);
    EXPECT_FALSE(prepared);
  }
  EXPECT_EQ(workerStarts, 0);
}

TEST_F(RunControllerTest, AFailedRunSaysWhyAndTheNextRunGoesAhead) {
  // The owner's part fails once the run is prepared: no worker starts.
  TRunSetup failing;
  failing.Prepared = [](const TGenerateRun&) {
    throw std::runtime_error("no room for the header");
  };
  ASSERT_TRUE(runner->Start(in, gmList, failing));
  EXPECT_TRUE(runner->IsIdle());
  EXPECT_EQ(states, (States{TRunState::Running, TRunState::Finishing, TRunState::Idle}));
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_FALSE(ends[0].Started);
  EXPECT_EQ(ends[0].Outcome.Status, TRunStatus::rsFailed);
  EXPECT_EQ(ends[0].Outcome.Message, u"no room for the header");
  EXPECT_TRUE(ends[0].Outcome.Error);
  EXPECT_EQ(workerStarts, 0);

  // The worker fails writing: the end says so after the rows it made.
  if (QFile::exists(QStringLiteral("/dev/full"))) {
    ends.clear();
    in.Rows = u"200000";
    in.OutputFile = u"/dev/full";
    ASSERT_TRUE(runner->Start(in, gmFile));
    ASSERT_TRUE(WaitForEnd());
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].Started);
    EXPECT_EQ(ends[0].Outcome.Status, TRunStatus::rsFailed);
    EXPECT_NE(ends[0].Outcome.Message.find(u"/dev/full"), rtl::String::npos);
  }

  // The controller is idle again: the next run completes.
  ends.clear();
  in.Rows = u"5";
  ASSERT_TRUE(runner->Start(in, gmList));
  ASSERT_TRUE(WaitForEnd());
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].Outcome.Status, TRunStatus::rsCompleted);
  EXPECT_EQ(collected, 6);
}

TEST_F(RunControllerTest, GoingAwayDuringARunStopsItAndClosesTheFile) {
  in.Rows = u"2000000000";
  in.OutputFile = Path("away.csv");
  bool gone = false;
  WhenRowsFlow([&] {
    runner.reset();
    gone = true;
  });
  ASSERT_TRUE(runner->Start(in, gmFile));
  ASSERT_TRUE(QTest::qWaitFor([&gone] { return gone; }, 60000));
  EXPECT_TRUE(ends.empty());  // nothing is reported to an owner that may be going too
  const int64_t rows = progress.Position();
  EXPECT_GE(rows, 1000);
  EXPECT_EQ(ReadFile(QS(Path("away.csv"))).size(), static_cast<size_t>(5 + rows * 7));
}

}  // namespace
