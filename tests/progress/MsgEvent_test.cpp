#include "progress/MsgEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(MsgEvent, AlreadySetReturnsSignaledAtOnceWithoutPumping) {
  TMsgEvent e;
  int pumped = 0;
  e.SetMessagePump([&] { ++pumped; });
  e.SetEvent();
  EXPECT_EQ(e.MsgWaitFor(1000), wrSignaled);
  EXPECT_EQ(pumped, 0);
  // Manual reset: it stays set until reset.
  EXPECT_TRUE(e.IsSet());
  e.ResetEvent();
  EXPECT_FALSE(e.IsSet());
}

TEST(MsgEvent, TimesOutWhenNobodySetsIt) {
  TMsgEvent e;
  EXPECT_EQ(e.MsgWaitFor(10), wrTimeout);
}

TEST(MsgEvent, PumpRunsWhileWaitingAndASetFromAnotherThreadEndsTheWait) {
  TMsgEvent e;
  std::atomic<int> pumped{0};
  std::thread worker;
  e.SetPumpInterval(1);
  e.SetMessagePump([&] {
    // The third pump starts the worker; the wait must then end with the worker's set.
    if (++pumped == 3) worker = std::thread([&] { e.SetEvent(); });
  });
  EXPECT_EQ(e.MsgWaitFor(60000), wrSignaled);
  worker.join();
  EXPECT_GE(pumped.load(), 3);
}

TEST(MsgEvent, StateCheckRunsOnlyWithAPeriod) {
  // Without a pump, as the console waits: the state check alone can end the wait.
  TMsgEvent e;
  int checks = 0;
  e.SetCheckStateEvent([&](TMsgEvent& sender) {
    if (++checks == 3) sender.SetEvent();
  });
  e.SetReCheckStateMilliseconds(5);
  EXPECT_EQ(e.MsgWaitFor(60000), wrSignaled);
  EXPECT_EQ(checks, 3);

  e.ResetEvent();
  e.SetReCheckStateMilliseconds(0);
  checks = 0;
  EXPECT_EQ(e.MsgWaitFor(30), wrTimeout);
  EXPECT_EQ(checks, 0);
}

}  // namespace
