/*
 * Drives TProgress through fakes: a host whose clock moves only on Advance, plus labels, a bar and
 * a button that just record what they are told. This makes the time-dependent results exact. It
 * covers the percent and remaining-time arithmetic near the 64-bit limits, elapsed formatting,
 * flag-driven visibility around StartProgress and EndProgress, throttling of timer refreshes,
 * Break handling, start and stop event order, and counters updated from several threads.
 */
#include "progress/Progress.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "rtl/DateTime.h"

namespace {

using rtl::String;

struct FakeControl {
  bool visible = true;
  bool enabled = true;
};

// Keeps the last visibility, enabled state and caption that TProgress set, so tests can read them
// back.
class FakeLabel : public TProgressLabel {
 public:
  void SetVisible(bool v) override { visible = v; }
  bool Visible() const override { return visible; }
  void SetEnabled(bool v) override { enabled = v; }
  bool Enabled() const override { return enabled; }
  void SetCaption(const String& c) override { caption = c; }
  bool visible = true, enabled = true;
  String caption;
};

// Range and position start at -1, so a 0 or 100 read later shows that TProgress set it.
class FakeBar : public TProgressBarControl {
 public:
  void SetVisible(bool v) override { visible = v; }
  bool Visible() const override { return visible; }
  void SetEnabled(bool v) override { enabled = v; }
  bool Enabled() const override { return enabled; }
  void SetMin(int64_t v) override { min = v; }
  void SetMax(int64_t v) override { max = v; }
  void SetPosition(int64_t v) override { position = v; }
  bool visible = true, enabled = true;
  int64_t min = -1, max = -1, position = -1;
};

// Click calls the handler TProgress installed, as a user's click would. It does nothing if no
// handler is set.
class FakeButton : public TProgressButton {
 public:
  void SetVisible(bool v) override { visible = v; }
  bool Visible() const override { return visible; }
  void SetEnabled(bool v) override { enabled = v; }
  bool Enabled() const override { return enabled; }
  void SetOnClick(std::function<void()> h) override { onClick = std::move(h); }
  void Click() {
    if (onClick) onClick();
  }
  bool visible = true, enabled = true;
  std::function<void()> onClick;
};

// A clock that moves only when told to, and counts message processing.
class FakeHost : public TProgressHost {
 public:
  rtl::TDateTime Now() override { return now; }
  void ProcessMessages() override { ++processed; }
  // The only way time passes, so each remaining-time or elapsed result follows exactly from the
  // milliseconds given.
  void Advance(int64_t ms) { now = rtl::IncMilliSecond(now, ms); }
  rtl::TDateTime now = rtl::EncodeDate(2024, 3, 1) + rtl::EncodeTime(10, 0, 0, 0);
  int processed = 0;
};

// The main window's wiring: bar, Break button, two label pairs, flags 3, period 1000.
struct WindowWiring : ::testing::Test {
  // host is declared before p, so it is constructed before p receives its address.
  WindowWiring() {
    p.SetProgressBar(&bar);
    p.SetBreakButton(&breakButton);
    p.SetElapsedTitleLabel(&elapsedTitle);
    p.SetElapsedLabel(&elapsed);
    p.SetProcessedTitleLabel(&processedTitle);
    p.SetProcessedLabel(&processed);
    // With these two flags the tests below expect all six governed controls hidden until
    // StartProgress, and hidden again after EndProgress.
    p.SetFlags(pfPBHidden | pfBBHidden);
    // Labels and bar are refreshed at most once per 1000 ms, although the timer ticks every 100
    // ms.
    p.SetUpdatePeriod(1000);
  }
  std::vector<TProgressControl*> Governed() {
    return {&bar, &breakButton, &elapsedTitle, &elapsed, &processedTitle, &processed};
  }
  FakeHost host;
  TProgress p{&host};
  FakeBar bar;
  FakeButton breakButton;
  FakeLabel elapsedTitle, elapsed, processedTitle, processed;
};

// Percent is (position - min) * 100 / (max - min), truncated. An empty or inverted range gives 0,
// and values past max go above 100. For INT64_MAX/2 = 2^62 - 1 of INT64_MAX, the true ratio is
// just under one half, so the result is 49, and it must be reached without multiplying position by
// 100.
TEST(ProgressPercent, TruncatesAndNeverDividesByZero) {
  struct Case {
    int64_t min, max, incs, percent;
  } cases[] = {
      {0, 1000, 250, 25},
      {0, 3, 1, 33},
      {0, 0, 0, 0},
      {0, 0, 5, 0},
      {10, 5, 3, 0},
      {0, 10, 15, 150},
      {100, 200, 50, 50},
      // The largest row count: position times 100 would not fit in 64 bits.
      {0, INT64_MAX, INT64_MAX / 2, 49},
      {0, INT64_MAX, INT64_MAX, 100},
  };
  for (const Case& c : cases) {
    TProgress p;
    p.SetMin(c.min);
    p.SetMax(c.max);
    p.StartProgress();  // Position := Min
    p.IncProgress(c.incs);
    EXPECT_EQ(p.Percent(), c.percent) << c.min << ".." << c.max << " +" << c.incs;
  }
}

// Lowering max below the position pulls it down (50 to 20), and raising min above it pushes it up
// (20 to 30).
TEST(ProgressPercent, MinAndMaxPullThePositionIntoRange) {
  TProgress p;
  p.SetPosition(50);
  p.SetMax(20);
  EXPECT_EQ(p.Position(), 20);
  p.SetMin(30);
  EXPECT_EQ(p.Position(), 30);
}

// Remaining is the undone rows times elapsed ms per done row, rounded up to whole seconds. For
// example, 750 left at 10000 ms per 250 gives 30 s, and 2 left at 1 ms each gives 2 ms, which
// rounds up to 1 s. It is -1 when the range is empty, nothing is done or no time has passed, and
// it saturates at INT64_MAX.
TEST(ProgressRemaining, ProjectsThePaceSoFarOntoTheRestOfTheRange) {
  struct Case {
    const char* what;
    int64_t min, max, done, ms, seconds;
  } cases[] = {
      {"a quarter in 10 s", 0, 1000, 250, 10000, 30},
      {"rounded up to whole seconds", 0, 3, 1, 1, 1},
      {"a fraction of a second left counts as one", 0, 1000, 999, 10000, 1},
      {"all done", 0, 1000, 1000, 5000, 0},
      {"the range need not start at 0", 100, 300, 50, 2000, 6},
      {"the largest row count does not overflow", 0, INT64_MAX, 1, 1000, INT64_MAX - 1},
      {"a slow pace over a long range saturates", 0, INT64_MAX, 1, 5000, INT64_MAX},
      {"count not known", 0, 0, 5, 1000, -1},
      {"nothing done yet", 0, 1000, 0, 1000, -1},
      {"no time has passed", 0, 1000, 10, 0, -1},
  };
  for (const Case& c : cases) {
    FakeHost host;
    TProgress p(&host);
    p.SetMin(c.min);
    p.SetMax(c.max);
    p.StartProgress();
    p.IncProgress(c.done);
    host.Advance(c.ms);
    EXPECT_EQ(p.RemainingSeconds(), c.seconds) << c.what;
  }
}

// Remaining needs a running StartProgress. Midway, 50 left at 1000 ms per 50 gives 1 s.
TEST(ProgressRemaining, UnknownBeforeTheStartAndAfterTheEnd) {
  FakeHost host;
  TProgress p(&host);
  p.SetMax(100);
  p.SetPosition(10);
  host.Advance(1000);
  EXPECT_EQ(p.RemainingSeconds(), -1);  // never started
  p.StartProgress();
  p.IncProgress(50);
  host.Advance(1000);
  EXPECT_EQ(p.RemainingSeconds(), 1);
  p.EndProgress();
  host.Advance(1000);
  EXPECT_EQ(p.RemainingSeconds(), -1);
}

// Hours are not padded and do not wrap at 24.
TEST(ProgressElapsed, FormatsHoursWithoutLeadingZero) {
  struct Case {
    int64_t seconds;
    const char16_t* text;
  } cases[] = {{0, u"0:00:00"},       {7, u"0:00:07"},    {59, u"0:00:59"},
               {3600, u"1:00:00"},    {3900, u"1:05:00"}, {27 * 3600 + 59 * 60 + 59, u"27:59:59"},
               {360000, u"100:00:00"}};
  for (const Case& c : cases) EXPECT_EQ(TProgress::FormatElapsed(c.seconds), c.text) << c.seconds;
}

// Right after wiring the bar already has range 0..100, so it shows percent, as the position of 25
// at 250 of 1000 confirms later. StartProgress shows everything, enables Break, clears Terminated
// and resets both captions.
TEST_F(WindowWiring, FlagsHideControlsUntilStartAndAfterEnd) {
  for (TProgressControl* c : Governed()) EXPECT_FALSE(c->Visible());
  EXPECT_EQ(bar.min, 0);
  EXPECT_EQ(bar.max, 100);
  EXPECT_FALSE(breakButton.enabled);

  p.SetMax(1000);
  p.StartProgress();
  for (TProgressControl* c : Governed()) EXPECT_TRUE(c->Visible());
  EXPECT_TRUE(breakButton.enabled);
  EXPECT_FALSE(p.Terminated());
  EXPECT_EQ(processed.caption, u"0");
  EXPECT_EQ(elapsed.caption, u"0:00:00");

  p.EndProgress();
  for (TProgressControl* c : Governed()) EXPECT_FALSE(c->Visible());
  EXPECT_TRUE(p.Terminated());
  EXPECT_FALSE(breakButton.enabled);
}

// Refresh happens only when a full period has passed since the last one. At 59000 ms it refreshes,
// 900 ms later it does not, and 100 ms after that it does at exactly 1000 ms.
TEST_F(WindowWiring, TimerRefreshesAtMostOncePerPeriod) {
  p.SetMax(1000);
  p.StartProgress();
  auto& timer = static_cast<TManualTimer&>(p.UpdateTimer());
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 100u);

  p.IncProgress(250);
  p.IncProcessed(250);
  host.Advance(59000);
  timer.Fire();  // first tick after a long while refreshes
  EXPECT_EQ(processed.caption, u"250");
  EXPECT_EQ(bar.position, 25);
  EXPECT_EQ(elapsed.caption, u"0:00:59");

  p.IncProcessed(1);
  host.Advance(900);
  timer.Fire();  // within the period: no refresh
  EXPECT_EQ(processed.caption, u"250");
  host.Advance(100);
  timer.Fire();
  EXPECT_EQ(processed.caption, u"251");
  EXPECT_EQ(elapsed.caption, u"0:01:00");

  // After the end the elapsed label keeps its last text.
  p.EndProgress();
  host.Advance(3600 * 1000);
  timer.Fire();
  EXPECT_EQ(elapsed.caption, u"0:01:00");
}

// Break sets Terminated and disables the button. EndProgress keeps Terminated set and hides the
// button.
TEST_F(WindowWiring, BreakWhileRunningRaisesTerminatedAndDisablesBreak) {
  p.StartProgress();
  breakButton.Click();
  EXPECT_TRUE(p.Terminated());
  EXPECT_FALSE(breakButton.enabled);

  p.EndProgress();
  EXPECT_TRUE(p.Terminated());
  EXPECT_FALSE(breakButton.enabled);
  EXPECT_FALSE(breakButton.visible);
}

// Break while idle sets Terminated, and StartProgress clears it for the new run.
TEST_F(WindowWiring, BreakWhileIdleLeavesTheNextRunAlone) {
  p.BreakClick();
  EXPECT_TRUE(p.Terminated());
  EXPECT_FALSE(breakButton.enabled);
  p.StartProgress();
  EXPECT_FALSE(p.Terminated());
  EXPECT_TRUE(breakButton.enabled);
}

// StartProgress zeroes Processed, discarding the 5 added before it. Elapsed counts whole seconds,
// so 2500 ms gives 2.
TEST_F(WindowWiring, ProcessedBeforeStartIsLostAndEventsComeInOrder) {
  std::vector<std::string> events;
  p.OnStart = [&](TProgress&) { events.push_back("start"); };
  p.OnStop = [&](TProgress&) { events.push_back("stop"); };
  p.IncProcessed(5);
  p.StartProgress();
  EXPECT_EQ(p.Processed(), 0);
  host.Advance(2500);
  p.EndProgress();
  EXPECT_EQ(p.Elapsed(), 2);
  EXPECT_EQ(events, (std::vector<std::string>{"start", "stop"}));
}

// Two threads add 400000 in total while the main thread reads. The final counts must be exact, and
// no read may be lower than an earlier one.
TEST(ProgressCounters, WorkerAdditionsAreNotLost) {
  TProgress p;
  p.SetMax(400000);
  p.StartProgress();
  std::thread worker([&] {
    for (int i = 0; i < 200000; ++i) {
      p.IncProcessed(1);
      p.IncProgress(1);
      // Nothing breaks in this test, so Terminated stays false and the worker makes all 200000
      // additions.
      if (p.Terminated()) break;
    }
  });
  std::thread other([&] {
    for (int i = 0; i < 200000; ++i) p.IncProgress(1);
  });
  int64_t last = 0;
  while (p.Position() < 400000) {  // reads while the writers run never go backwards
    const int64_t now = p.Position();
    ASSERT_GE(now, last);
    last = now;
  }
  worker.join();
  other.join();
  EXPECT_EQ(p.Position(), 400000);
  EXPECT_EQ(p.Processed(), 200000);
}

}  // namespace
