// TRunController: the window's generation run without the window. It owns the run's state
// (idle, running, stopping, finishing), prepares and starts a TGenerateRun, notices from the
// event loop (any dialog's included) when the worker is done, finishes the run and says how
// it ended. The owner greys out and restores its controls from StateChanged and shows the
// result from ResultReady and Finished; it never keeps the state itself.
//
//   TRunController runner(progress);
//   connect(&runner, &TRunController::StateChanged, ...);   // Generate off unless idle
//   connect(&runner, &TRunController::Finished, ...);       // the outcome's labels and boxes
//   runner.Start(inputs, gmFile);                            // returns while the rows go on
#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "run/GenerateMode.h"
#include "run/GenerateRun.h"

class QTimer;
class TMsgEvent;
class TProgress;
class TRowValueGenerator;

enum class TRunState {
  Idle,       // no run: one may start
  Running,    // the run is being prepared, or its worker makes rows
  Stopping,   // a Break asked the worker to stop after its current row
  Finishing,  // the worker has ended and the output is closed: the result is being shown
};

// How a run ended.
struct TRunEnd {
  TGenerateMode Mode = gmList;
  // The worker ran: Prepare accepted the run (a refused or failed start has no rows).
  bool Started = false;
  TRunOutcome Outcome;
};

// The owner's part in starting a run; both may be empty.
struct TRunSetup {
  // Called on the new run before Prepare (its profile, the memory its lines may take, ...).
  std::function<void(TGenerateRun&)> Configure;
  // Called once Prepare has accepted the run, before its worker starts (the header line is
  // known then). An exception thrown here ends the run as failed.
  std::function<void(const TGenerateRun&)> Prepared;
};

class TRunController : public QObject {
  Q_OBJECT

 public:
  // AProgress outlives the controller; its Break button stops the run.
  explicit TRunController(TProgress& AProgress, QObject* AParent = nullptr);
  // A run still under way stops after its current row and its output is closed as after a
  // Break; nothing is emitted then.
  ~TRunController() override;
  TRunController(const TRunController&) = delete;
  TRunController& operator=(const TRunController&) = delete;

  TRunState State() const { return FState; }
  bool IsIdle() const { return FState == TRunState::Idle; }

  // Starts a run of AInputs in AMode when idle (false otherwise, and nothing happens): the
  // state turns Running first. A run that Prepare refuses or that fails to start ends before
  // Start returns (Finishing, then Idle, then Finished); a started one ends from the event
  // loop once its worker is done.
  bool Start(const TGenerateInputs& AInputs, TGenerateMode AMode, const TRunSetup& ASetup = {});
  // Asks the worker to stop after its current row, as the Break button does; nothing to do
  // unless the worker is running.
  void Break();

  // While Finishing, in ResultReady: the lines a list or SQL run collected (the owner may
  // take them with swap), and whether the first of them is the header line.
  TLineStore& CollectedLines();
  bool HeaderWritten() const;

  // Set by the worker when it is done; the controller looks at it every kWatchMs.
  TMsgEvent& CompleteEvent() { return *FCompleteEvent; }
  static constexpr int kWatchMs = 20;

 signals:
  void StateChanged(TRunState AState);
  // Finishing: the outcome is known and the run's collected lines are still there. The run
  // is released right after.
  void ResultReady(const TRunEnd& AEnd);
  // Idle again: how the run ended (emitted last; a new run may start from here).
  void Finished(const TRunEnd& AEnd);

 private:
  void SetState(TRunState AState);
  // Looks whether the worker is done (then finishes the run) or a Break has been asked.
  void Watch();
  // Ends the run with AOutcome: Finishing, ResultReady, the run released, Idle, Finished.
  void EndRun(const TRunOutcome& AOutcome);

  TProgress& FProgress;
  std::unique_ptr<TRowValueGenerator> FGenerator;
  std::unique_ptr<TMsgEvent> FCompleteEvent;
  std::unique_ptr<TGenerateRun> FRun;
  TRunState FState = TRunState::Idle;
  TGenerateMode FMode = gmList;
  bool FStarted = false;
  QTimer* FWatch = nullptr;
};
