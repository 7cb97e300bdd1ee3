/*
 * Checks the Qt adapters that let a TProgress controller drive real widgets: TQtProgressBar,
 * TQtButton, TQtLabel and the timers of TQtProgressHost. The first test wires a controller to a
 * bar, a break button and two labels and follows one run from its start through a break to its
 * end. The others check the bar's clamping and a host timer on its own, and compare
 * TTextWidthMeter's WidthIfAbove with its exact Width.
 */
#include "ui/QtProgressControls.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "QtTestSupport.h"
#include "ui/TextWidthMeter.h"

namespace {

TEST(QtProgressControlsTest, TheControllerDrivesRealWidgets) {
  TestApp();
  QWidget window;
  auto* bar = new QProgressBar(&window);
  auto* breakButton = new QPushButton(&window);
  auto* elapsed = new QLabel(&window);
  auto* processed = new QLabel(&window);
  // In a shown window a child counts as hidden only when hidden explicitly, so the isHidden checks
  // see what the controller did.
  window.show();
  TQtProgressHost host;
  TQtProgressBar barAdapter(bar);
  TQtButton breakAdapter(breakButton);
  TQtLabel elapsedAdapter(elapsed), processedAdapter(processed);
  {
    TProgress progress(&host);
    progress.SetProgressBar(&barAdapter);
    progress.SetBreakButton(&breakAdapter);
    progress.SetElapsedLabel(&elapsedAdapter);
    progress.SetProcessedLabel(&processedAdapter);
    progress.SetFlags(pfPBHidden | pfBBHidden);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(breakButton->isHidden());
    EXPECT_TRUE(processed->isHidden());

    progress.SetMax(200);
    progress.StartProgress();
    EXPECT_FALSE(bar->isHidden());
    EXPECT_FALSE(breakButton->isHidden());
    EXPECT_TRUE(breakButton->isEnabled());
    progress.IncProgress(50);
    progress.IncProcessed(50);
    progress.UpdateTimerTick();
    // 50 of a maximum of 200 shows as 25 on the bar.
    EXPECT_EQ(bar->value(), 25);
    EXPECT_EQ(processed->text(), QStringLiteral("50"));
    EXPECT_EQ(elapsed->text(), QStringLiteral("0:00:00"));

    // The click reaches the handler the controller gave the adapter, which marks the run
    // terminated and disables the button.
    breakButton->click();  // the controller's handler
    EXPECT_TRUE(progress.Terminated());
    EXPECT_FALSE(breakButton->isEnabled());
    progress.EndProgress();
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(breakButton->isHidden());
  }
  // The handler went with the controller's adapter replacement; a new one replaces it.
  int clicks = 0;
  breakAdapter.SetOnClick([&] { ++clicks; });
  breakAdapter.SetOnClick([&] { clicks += 10; });
  // The controller disabled the button at the break, and a disabled button ignores click().
  breakButton->setEnabled(true);
  breakButton->click();
  // Only the second handler runs: 10, not 11.
  EXPECT_EQ(clicks, 10);
}

TEST(QtProgressControlsTest, BarShowsOutOfRangePercentagesAtTheNearestEnd) {
  TestApp();
  QProgressBar bar;
  TQtProgressBar adapter(&bar);
  adapter.SetMin(0);
  adapter.SetMax(100);
  adapter.SetPosition(40);
  EXPECT_EQ(bar.value(), 40);
  // Above the maximum the bar stops at 100, below the minimum at 0.
  adapter.SetPosition(150);
  EXPECT_EQ(bar.value(), 100);
  adapter.SetPosition(-3);
  EXPECT_EQ(bar.value(), 0);
}

TEST(QtProgressControlsTest, TimerTicksOnTheEventLoop) {
  TestApp();
  TQtProgressHost host;
  auto timer = host.CreateTimer();
  int ticks = 0;
  timer->SetOnTimer([&] { ++ticks; });
  timer->SetInterval(1);
  EXPECT_FALSE(timer->Enabled());
  timer->SetEnabled(true);
  EXPECT_TRUE(timer->Enabled());
  QEventLoop loop;
  // The 1 ms timer has 200 ms of running event loop in which to fire.
  QTimer::singleShot(200, &loop, &QEventLoop::quit);
  loop.exec();
  timer->SetEnabled(false);
  EXPECT_GT(ticks, 0);
}

TEST(TTextWidthMeterTest, ExactWheneverTheTextCanBeWiderThanTheFloor) {
  TestApp();
  TTextWidthMeter meter(QApplication::font());
  const rtl::String texts[] = {u"",
                               u"W",
                               u"iiii",
                               u"WAVE To AVOID kerning",
                               u"\"quoted\"",
                               u"\u00C4\u00D6\u00DC",
                               u"\U0001F600 face"};
  for (const rtl::String& t : texts) {
    const int exact = meter.Width(t);
    // Floors below, at and above the exact width: WidthIfAbove must exceed the floor exactly when
    // Width does, and then equal it; otherwise any value not above the floor is accepted.
    for (int floor : {0, exact - 8, exact - 1, exact, exact + 1, exact + 50}) {
      const int w = meter.WidthIfAbove(t, floor);
      EXPECT_EQ(w > floor, exact > floor) << rtl::StringToUtf8(t) << " floor " << floor;
      if (exact > floor) {
        EXPECT_EQ(w, exact);
      }
    }
  }
}

}  // namespace
