/*
 * Implements the event's signalling and its pumping wait. SetEvent, ResetEvent and IsSet set,
 * clear or read one flag under the mutex. MsgWaitFor runs short condition-variable waits on a
 * steady clock, with the message pump and the state check between them. A wait that sees the flag
 * returns at once, while the timeout and the check are tested only when a slice has run out.
 */
#include "progress/MsgEvent.h"

#include <algorithm>
#include <chrono>

namespace {
using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}
}  // namespace

void TMsgEvent::SetEvent() {
  // Notify under the lock: a waiter that wakes and destroys the event cannot race with
  // a notify still in progress.
  std::lock_guard<std::mutex> lock(FMutex);
  FSignaled = true;
  FCond.notify_all();
}

void TMsgEvent::ResetEvent() {
  std::lock_guard<std::mutex> lock(FMutex);
  FSignaled = false;
}

bool TMsgEvent::IsSet() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FSignaled;
}

bool TMsgEvent::WaitSignaled(uint32_t AMilliseconds) {
  std::unique_lock<std::mutex> lock(FMutex);
  return FCond.wait_for(lock, std::chrono::milliseconds(AMilliseconds),
                        [this] { return FSignaled; });
}

void TMsgEvent::CheckState() {
  if (FCheckStateEvent) FCheckStateEvent(*this);
}

TWaitResult TMsgEvent::MsgWaitFor(uint32_t ATimeout) {
  const uint32_t r = FReCheckStateMilliseconds;
  // With ReCheckStateMilliseconds 200 a slice lasts 200 ms; with 0 or 1000 it lasts 500 ms, so a
  // 1000 ms check runs at the second slice end.
  const uint32_t slice = (r != 0 && r < 500) ? r : 500;
  const bool pump = static_cast<bool>(FMessagePump);
  const Clock::time_point start = Clock::now();
  Clock::time_point lastCheck = start;

  Clock::time_point sliceStart = start;
  for (;;) {
    // Within a slice, wake early to run the pump; SetEvent wakes at once either way.
    const int64_t sliceLeft = std::max<int64_t>(0, slice - MsSince(sliceStart));
    const uint32_t step =
        static_cast<uint32_t>(pump ? std::min<int64_t>(sliceLeft, FPumpInterval) : sliceLeft);
    if (WaitSignaled(step)) return wrSignaled;
    const bool sliceEnded = MsSince(sliceStart) >= slice;
    if (sliceEnded) {
      if (MsSince(start) >= static_cast<int64_t>(ATimeout)) return wrTimeout;
      if (r != 0 && MsSince(lastCheck) >= static_cast<int64_t>(r)) {
        CheckState();
        lastCheck = Clock::now();
      }
      sliceStart = Clock::now();
    }
    if (pump) FMessagePump();
  }
}
