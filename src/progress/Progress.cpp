/*
 * Implements the progress controller. StartProgress resets counters and times and shows the
 * governed controls, and worker threads bump the atomic position and processed counts. The 100 ms
 * timer set up in the constructor calls UpdateTimerTick, which refreshes the controls at most once
 * per UpdatePeriod. EndProgress stamps the end time, sets the terminated flag and hides the
 * controls again. Each refresh ends by letting the host process pending messages.
 */
#include "progress/Progress.h"

#include "rtl/SysUtils.h"

void TManualTimer::Fire() {
  if (FEnabled && FOnTimer) FOnTimer();
}

// FDefaultHost is a member, so a null host gives the controller its own host, whose manual timer
// ticks only when Fire is called.
TProgress::TProgress(TProgressHost* AHost) : FHost(AHost ? AHost : &FDefaultHost) {
  FTimer = FHost->CreateTimer();
  FTimer->SetInterval(100);
  FTimer->SetOnTimer([this] { UpdateTimerTick(); });
  FTimer->SetEnabled(true);
}

TProgress::~TProgress() {
  // The timer may still hold a handler bound to this object: silence it first.
  FTimer->SetEnabled(false);
  FTimer->SetOnTimer({});
  FTimer.reset();
}

void TProgress::StartProgress() {
  ShowControls(true);
  FStartTime = Now();
  FEndTime = 0;
  SetPosition(FMin);
  SetProcessed(0);
  // The flag starts true, so clearing it here is what enables the Break button.
  SetTerminated(false);
  UpdateDisplay();
  DoStart();
}

void TProgress::EndProgress() {
  DoStop();
  FEndTime = Now();
  SetTerminated(true);
  UpdateDisplay();
  ShowControls(false);
}

void TProgress::SetTerminated(bool AValue) {
  if (AValue == Terminated()) return;
  FTerminated.store(AValue, std::memory_order_relaxed);
  if (FBreakButton) FBreakButton->SetEnabled(!AValue);
}

// Position is pulled into range before the bound is stored: Min 10 with Position 3 sets Position
// to 10.
void TProgress::SetMin(int64_t AValue) {
  if (Position() < AValue) SetPosition(AValue);
  FMin = AValue;
}

void TProgress::SetMax(int64_t AValue) {
  if (Position() > AValue) SetPosition(AValue);
  FMax = AValue;
}

int64_t TProgress::Percent() const {
  const int64_t range = FMax - FMin;
  if (range <= 0) return 0;
  // 128 bits: a range of 2^63 rows times 100 does not fit in 64.
  return static_cast<int64_t>(static_cast<__int128>(Position() - FMin) * 100 / range);
}

int64_t TProgress::RemainingSeconds() {
  const int64_t done = Position() - FMin;
  const int64_t left = FMax - Position();
  if (FMax <= FMin || done <= 0 || left < 0 || FStartTime == 0 || FEndTime != 0) return -1;
  const int64_t ms = rtl::MilliSecondsBetween(Now(), FStartTime);
  if (ms <= 0) return -1;
  // left * ms / done milliseconds, rounded up to whole seconds; 128 bits for the product.
  const __int128 total = static_cast<__int128>(left) * ms;
  // Example: left 300, done 100 and ms 2500 give total 750000; (750000 + 99999) / 100000 is 8, so
  // 7.5 seconds round up to 8.
  const __int128 seconds =
      (total + static_cast<__int128>(done) * 1000 - 1) / (static_cast<__int128>(done) * 1000);
  return seconds > INT64_MAX ? INT64_MAX : static_cast<int64_t>(seconds);
}

int64_t TProgress::Elapsed() {
  if (FStartTime == 0) return 0;
  const rtl::TDateTime until = FEndTime != 0 ? FEndTime : Now();
  return rtl::MilliSecondsBetween(until, FStartTime) / 1000;
}

rtl::String TProgress::FormatElapsed(int64_t ASeconds) {
  rtl::String s;
  rtl::AppendInt(s, ASeconds / 3600);
  // Minutes and seconds always get two digits: 3725 seconds gives 1:02:05.
  const int64_t parts[2] = {(ASeconds / 60) % 60, ASeconds % 60};
  for (int64_t p : parts) {
    s += u':';
    s += static_cast<char16_t>(u'0' + p / 10);
    s += static_cast<char16_t>(u'0' + p % 10);
  }
  return s;
}

void TProgress::SetFlags(TProgressFlags AValue) {
  FFlags = AValue;
  ShowControls(false);
}

void TProgress::SetProgressBar(TProgressBarControl* AValue) {
  FProgressBar = AValue;
  if (AValue) {
    // The bar spans 0..100 because UpdateDisplay hands it Percent, not Position.
    AValue->SetMin(0);
    AValue->SetPosition(0);
    AValue->SetMax(100);
  }
  ShowControls(false);
}

void TProgress::SetProgressLabel(TProgressLabel* AValue) {
  FProgressLabel = AValue;
  if (AValue) {
    rtl::String caption = rtl::IntToStr(Percent());
    caption += u" %";
    AValue->SetCaption(caption);
  }
  ShowControls(false);
}

void TProgress::SetElapsedLabel(TProgressLabel* AValue) {
  FElapsedLabel = AValue;
  ShowControls(false);
}

void TProgress::SetElapsedTitleLabel(TProgressLabel* AValue) {
  FElapsedTitleLabel = AValue;
  ShowControls(false);
}

void TProgress::SetProcessedLabel(TProgressLabel* AValue) {
  FProcessedLabel = AValue;
  ShowControls(false);
}

void TProgress::SetProcessedTitleLabel(TProgressLabel* AValue) {
  FProcessedTitleLabel = AValue;
  ShowControls(false);
}

void TProgress::SetBreakButton(TProgressButton* AValue) {
  FBreakButton = AValue;
  if (AValue) {
    AValue->SetOnClick([this] { BreakClick(); });
    AValue->SetEnabled(false);
  }
  ShowControls(false);
}

void TProgress::UpdateTimerTick() {
  // With UpdatePeriod 500 and the 100 ms timer, ticks within 500 ms of the last refresh are
  // dropped, so about every fifth tick redraws; 0 redraws on each tick.
  if (FUpdatePeriod != 0 && rtl::MilliSecondsBetween(Now(), FUpTime) < FUpdatePeriod) return;
  UpdateDisplay();
  FUpTime = Now();
}

void TProgress::BreakClick() { SetTerminated(true); }

void TProgress::DoStart() {
  if (OnStart) OnStart(*this);
}
void TProgress::DoStop() {
  if (OnStop) OnStop(*this);
}

void TProgress::UpdateDisplay() {
  const int64_t p = Percent();
  if (FProgressBar) FProgressBar->SetPosition(p);
  if (FProgressLabel) {
    rtl::String caption = rtl::IntToStr(p);
    caption += u" %";
    FProgressLabel->SetCaption(caption);
  }
  if (FProcessedLabel) FProcessedLabel->SetCaption(rtl::IntToStr(Processed()));
  // Refreshed only while running, so after EndProgress the label keeps the last value shown.
  if (FStartTime != 0 && FEndTime == 0 && FElapsedLabel)
    FElapsedLabel->SetCaption(FormatElapsed(rtl::MilliSecondsBetween(Now(), FStartTime) / 1000));
  if (OnDisplay) OnDisplay(*this);
  FHost->ProcessMessages();
}

void TProgress::SetControlVisible(TProgressControl* AControl, bool AVisible) {
  if (AControl && AControl->Visible() != AVisible) AControl->SetVisible(AVisible);
}

void TProgress::ShowControls(bool AShow) {
  TProgressControl* const governed[] = {FProgressBar,       FProgressLabel,  FElapsedLabel,
                                        FElapsedTitleLabel, FProcessedLabel, FProcessedTitleLabel};
  // Without a flag the controls are left as they are; with one they follow AShow, so the setters,
  // which pass false, hide them until StartProgress.
  if (FFlags & pfPBHidden)
    for (TProgressControl* c : governed) SetControlVisible(c, AShow);
  if (FFlags & pfBBHidden) SetControlVisible(FBreakButton, AShow);
}
