// TMsgEvent: a manual-reset event that a worker sets when it is done, with a wait that
// keeps the waiting thread's message pump running. The window hands it Qt's event
// processing as the pump; without a pump the wait simply sleeps on the event.
//
//   TMsgEvent done;                        // manual reset, not signalled
//   done.SetMessagePump([] { qApp->processEvents(); });
//   done.ResetEvent(); start worker ...    // the worker calls done.SetEvent() last
//   while (done.MsgWaitFor(1000) == wrTimeout) { ... }
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

enum TWaitResult { wrSignaled = 0, wrTimeout = 1 };

class TMsgEvent {
 public:
  using TNotifyEvent = std::function<void(TMsgEvent& Sender)>;
  // Handles whatever the waiting thread's message queue holds; must not block.
  using TMessagePump = std::function<void()>;

  // Not signalled; it stays set from SetEvent to ResetEvent.
  TMsgEvent() = default;
  TMsgEvent(const TMsgEvent&) = delete;
  TMsgEvent& operator=(const TMsgEvent&) = delete;

  // Any thread. Setting wakes every waiter at once.
  void SetEvent();
  void ResetEvent();
  bool IsSet() const;

  // Waits until the event is set or ATimeout ms have passed. While waiting it runs the
  // message pump every PumpInterval ms and the state check every ReCheckStateMilliseconds
  // (timeouts are tested at the end of 500 ms slices, or shorter slices when the check
  // period is below 500). Returns wrSignaled or wrTimeout.
  TWaitResult MsgWaitFor(uint32_t ATimeout);

  void SetMessagePump(TMessagePump APump) { FMessagePump = std::move(APump); }
  // How often the pump runs while waiting; default 20 ms.
  uint32_t PumpInterval() const { return FPumpInterval; }
  void SetPumpInterval(uint32_t AMilliseconds) {
    FPumpInterval = AMilliseconds ? AMilliseconds : 1;
  }

  const TNotifyEvent& CheckStateEvent() const { return FCheckStateEvent; }
  void SetCheckStateEvent(TNotifyEvent AValue) { FCheckStateEvent = std::move(AValue); }
  uint32_t ReCheckStateMilliseconds() const { return FReCheckStateMilliseconds; }
  void SetReCheckStateMilliseconds(uint32_t AValue) { FReCheckStateMilliseconds = AValue; }

 private:
  // Waits up to AMilliseconds for the event; true when it is set.
  bool WaitSignaled(uint32_t AMilliseconds);
  void CheckState();

  mutable std::mutex FMutex;
  std::condition_variable FCond;
  bool FSignaled = false;

  uint32_t FReCheckStateMilliseconds = 0;
  TNotifyEvent FCheckStateEvent;
  TMessagePump FMessagePump;
  uint32_t FPumpInterval = 20;
};
