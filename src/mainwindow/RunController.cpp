#include "mainwindow/RunController.h"

#include <exception>

#include <QTimer>

#include "generator/RowValueGenerator.h"
#include "progress/MsgEvent.h"
#include "progress/Progress.h"
#include "rtl/SysUtils.h"
#include "run/GenerateInputs.h"

TRunController::TRunController(TProgress& AProgress, QObject* AParent)
    : QObject(AParent),
      FProgress(AProgress),
      FGenerator(std::make_unique<TRowValueGenerator>()),
      FCompleteEvent(std::make_unique<TMsgEvent>()) {
  // A finished worker is noticed from whatever event loop runs, a dialog's included.
  FWatch = new QTimer(this);
  FWatch->setInterval(kWatchMs);
  connect(FWatch, &QTimer::timeout, this, [this] { Watch(); });
}

TRunController::~TRunController() {
  if (!FRun) return;
  FProgress.BreakClick();
  FRun->Finish();
  FRun.reset();
}

bool TRunController::Start(const TGenerateInputs& AInputs, TGenerateMode AMode,
                           const TRunSetup& ASetup) {
  if (!IsIdle()) return false;
  FRun = std::make_unique<TGenerateRun>(*FGenerator, FProgress, *FCompleteEvent);
  FMode = AMode;
  FStarted = false;
  SetState(TRunState::Running);
  try {
    if (ASetup.Configure) ASetup.Configure(*FRun);
    if (FRun->Prepare(AInputs, AMode)) {
      if (ASetup.Prepared) ASetup.Prepared(*FRun);
      FRun->Start();
      FStarted = true;
    }
  } catch (const std::exception& e) {
    // Anything Prepare does not report itself: the worker is not running then, or has ended
    // (Finish waits for it).
    FRun->Finish();
    FStarted = false;
    TRunOutcome failed;
    failed.Status = TRunStatus::rsFailed;
    failed.Message = rtl::ErrorText(e);
    failed.Error = std::current_exception();
    EndRun(failed);
    return true;
  }
  // The run goes on while the owner's event loop runs; Watch finishes it.
  if (FStarted)
    FWatch->start();
  else
    EndRun(FRun->Finish());
  return true;
}

void TRunController::Break() {
  if (!FStarted || (FState != TRunState::Running && FState != TRunState::Stopping)) return;
  if (!FProgress.Terminated()) FProgress.BreakClick();
  SetState(TRunState::Stopping);
}

TLineStore& TRunController::CollectedLines() { return FRun->CollectedLines(); }

bool TRunController::HeaderWritten() const { return FRun && FRun->HeaderWritten(); }

void TRunController::SetState(TRunState AState) {
  if (AState == FState) return;
  FState = AState;
  emit StateChanged(AState);
}

void TRunController::Watch() {
  // The Break button acts on the progress alone: its flag tells the worker, and this. It is
  // looked at first, so a Break that ended the worker still shows as Stopping.
  if (FState == TRunState::Running && FProgress.Terminated()) SetState(TRunState::Stopping);
  if (!FCompleteEvent->IsSet()) return;
  FWatch->stop();
  EndRun(FRun->Finish());
}

void TRunController::EndRun(const TRunOutcome& AOutcome) {
  const TRunEnd end{FMode, FStarted, AOutcome};
  SetState(TRunState::Finishing);
  emit ResultReady(end);
  FRun.reset();
  FStarted = false;
  SetState(TRunState::Idle);
  emit Finished(end);
}
