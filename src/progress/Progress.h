// TProgress: the controller of a long operation's progress display. It owns the
// counters (position, processed items), the start and end times and the terminated flag
// the operation polls, and drives optional controls the owner hands to it through the
// small interfaces below (the window passes Qt adapters, `qvrn` console stand-ins).
//
//   TProgress progress;                       // or TProgress progress(&myHost);
//   progress.SetBreakButton(&breakButton);    // controls are referenced, never owned
//   progress.SetMax(rows); progress.StartProgress();
//   ... worker: progress.IncProgress(1); if (progress.Terminated()) stop;
//   progress.EndProgress();
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "rtl/DateTime.h"
#include "rtl/Strings.h"

// --- Controls the controller drives (implemented by the owner's toolkit) ---------------

class TProgressControl {
 public:
  virtual ~TProgressControl() = default;
  virtual void SetVisible(bool AVisible) = 0;
  virtual bool Visible() const = 0;
  virtual void SetEnabled(bool AEnabled) = 0;
  virtual bool Enabled() const = 0;
};

class TProgressLabel : public TProgressControl {
 public:
  virtual void SetCaption(const rtl::String& ACaption) = 0;
};

class TProgressBarControl : public TProgressControl {
 public:
  virtual void SetMin(int64_t AValue) = 0;
  virtual void SetMax(int64_t AValue) = 0;
  // Receives the percentage as computed, not clamped.
  virtual void SetPosition(int64_t AValue) = 0;
};

class TProgressButton : public TProgressControl {
 public:
  // Replaces the button's click handler.
  virtual void SetOnClick(std::function<void()> AHandler) = 0;
};

// A timer that calls its handler periodically on the owner's (main) thread while enabled.
class TProgressTimer {
 public:
  virtual ~TProgressTimer() = default;
  virtual void SetInterval(uint32_t AMilliseconds) = 0;
  virtual uint32_t Interval() const = 0;
  virtual void SetEnabled(bool AEnabled) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetOnTimer(std::function<void()> AHandler) = 0;
};

// A timer that ticks only when told to: the default when no toolkit is present, and the
// way tests and the console drive the controller.
class TManualTimer : public TProgressTimer {
 public:
  void SetInterval(uint32_t AMilliseconds) override { FInterval = AMilliseconds; }
  uint32_t Interval() const override { return FInterval; }
  void SetEnabled(bool AEnabled) override { FEnabled = AEnabled; }
  bool Enabled() const override { return FEnabled; }
  void SetOnTimer(std::function<void()> AHandler) override { FOnTimer = std::move(AHandler); }
  // Calls the handler when the timer is enabled.
  void Fire();

 private:
  uint32_t FInterval = 1000;
  bool FEnabled = false;
  std::function<void()> FOnTimer;
};

// What the controller needs from the platform besides its controls.
class TProgressHost {
 public:
  virtual ~TProgressHost() = default;
  // A new, disabled timer; the controller owns it.
  virtual std::unique_ptr<TProgressTimer> CreateTimer() { return std::make_unique<TManualTimer>(); }
  // Handles pending window messages (a no-op without a window).
  virtual void ProcessMessages() {}
  // The local date and time; overridden by tests that need a fixed clock.
  virtual rtl::TDateTime Now() { return rtl::Now(); }
};

// --- The controller ---------------------------------------------------------------------

using TProgressFlags = uint8_t;
constexpr TProgressFlags pfPBHidden = 1;  // bar and labels shown only while running
constexpr TProgressFlags pfBBHidden = 2;  // Break button shown only while running

class TProgress {
 public:
  using TNotifyEvent = std::function<void(TProgress& Sender)>;

  // AHost may be null: manual timers, no message processing, the system clock. A host
  // given here must outlive the controller.
  explicit TProgress(TProgressHost* AHost = nullptr);
  virtual ~TProgress();
  TProgress(const TProgress&) = delete;
  TProgress& operator=(const TProgress&) = delete;

  void StartProgress();
  void EndProgress();

  // Worker-thread safe: single atomic additions and a flag read.
  void IncProgress(int64_t AInc) { FPosition.fetch_add(AInc, std::memory_order_relaxed); }
  void IncProcessed(int64_t AInc) { FProcessed.fetch_add(AInc, std::memory_order_relaxed); }
  bool Terminated() const { return FTerminated.load(std::memory_order_relaxed); }
  void SetTerminated(bool AValue);

  int64_t Min() const { return FMin; }
  void SetMin(int64_t AValue);
  int64_t Max() const { return FMax; }
  void SetMax(int64_t AValue);
  int64_t Position() const { return FPosition.load(std::memory_order_relaxed); }
  void SetPosition(int64_t AValue) { FPosition.store(AValue, std::memory_order_relaxed); }
  int64_t Processed() const { return FProcessed.load(std::memory_order_relaxed); }
  void SetProcessed(int64_t AValue) { FProcessed.store(AValue, std::memory_order_relaxed); }

  // Percentage of Position between Min and Max, truncated; 0 when the range is empty.
  int64_t Percent() const;
  // Whole seconds the rest of the range will take at the pace so far (rounded up), from
  // StartTime to now; -1 while that cannot be told: the range is empty (the amount of work
  // is not known), nothing is done yet, no time has passed, or the operation has ended.
  int64_t RemainingSeconds();
  // Whole seconds from StartTime to EndTime (or to now while running); 0 before a start.
  int64_t Elapsed();
  // "H:MM:SS" for a number of seconds, hours without leading zeros.
  static rtl::String FormatElapsed(int64_t ASeconds);

  rtl::TDateTime StartTime() const { return FStartTime; }
  rtl::TDateTime EndTime() const { return FEndTime; }
  int64_t UpdatePeriod() const { return FUpdatePeriod; }
  void SetUpdatePeriod(int64_t AValue) { FUpdatePeriod = AValue; }

  TProgressFlags Flags() const { return FFlags; }
  void SetFlags(TProgressFlags AValue);

  TProgressBarControl* ProgressBar() const { return FProgressBar; }
  void SetProgressBar(TProgressBarControl* AValue);
  TProgressLabel* ProgressLabel() const { return FProgressLabel; }
  void SetProgressLabel(TProgressLabel* AValue);
  TProgressLabel* ElapsedLabel() const { return FElapsedLabel; }
  void SetElapsedLabel(TProgressLabel* AValue);
  TProgressLabel* ElapsedTitleLabel() const { return FElapsedTitleLabel; }
  void SetElapsedTitleLabel(TProgressLabel* AValue);
  TProgressLabel* ProcessedLabel() const { return FProcessedLabel; }
  void SetProcessedLabel(TProgressLabel* AValue);
  TProgressLabel* ProcessedTitleLabel() const { return FProcessedTitleLabel; }
  void SetProcessedTitleLabel(TProgressLabel* AValue);
  TProgressButton* BreakButton() const { return FBreakButton; }
  void SetBreakButton(TProgressButton* AValue);

  // The update timer (for hosts and tests that drive ticks themselves).
  TProgressTimer& UpdateTimer() { return *FTimer; }

  TNotifyEvent OnStart;
  TNotifyEvent OnStop;
  TNotifyEvent OnDisplay;

  // Handlers wired to the timer and the Break button; public so an owner can call them
  // directly (the console's interrupt acts as a Break click).
  virtual void UpdateTimerTick();
  virtual void BreakClick();

 protected:
  virtual void DoStart();
  virtual void DoStop();
  virtual void UpdateDisplay();
  virtual void ShowControls(bool AShow);

  rtl::TDateTime Now() { return FHost->Now(); }

 private:
  static void SetControlVisible(TProgressControl* AControl, bool AVisible);

  TProgressHost FDefaultHost;
  TProgressHost* FHost;
  std::unique_ptr<TProgressTimer> FTimer;
  TProgressBarControl* FProgressBar = nullptr;
  TProgressLabel* FProgressLabel = nullptr;
  TProgressLabel* FElapsedLabel = nullptr;
  TProgressLabel* FElapsedTitleLabel = nullptr;
  TProgressLabel* FProcessedLabel = nullptr;
  TProgressLabel* FProcessedTitleLabel = nullptr;
  TProgressButton* FBreakButton = nullptr;
  TProgressFlags FFlags = 0;
  rtl::TDateTime FStartTime = 0;
  rtl::TDateTime FEndTime = 0;
  int64_t FUpdatePeriod = 500;
  rtl::TDateTime FUpTime = 0;
  std::atomic<int64_t> FPosition{0};
  int64_t FMin = 0;
  int64_t FMax = 100;
  std::atomic<int64_t> FProcessed{0};
  std::atomic<bool> FTerminated{true};
};
