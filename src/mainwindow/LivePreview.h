// TLivePreview: a small table of the first rows the window's inputs make, kept up to date while
// the user types. A moment after the last change (kDelayMs) it reads the inputs and makes their
// first rows (about kRows) on a thread of its own, with the Seed box's seed or a fixed one, as a
// list run in memory: nothing is written, opened or saved whatever page is chosen. A newer change
// stops the runs still going and only the newest run's result is shown; a run the inputs are
// refused for shows the reason instead of the rows.
//
//   auto* preview = new TLivePreview(parent);
//   preview->ReadInputs = [this] { return ReadInputs(); };
//   connect(memo, &QPlainTextEdit::textChanged, preview, &TLivePreview::InputsChanged);
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>

#include <QWidget>

#include "run/GenerateInputs.h"
#include "textio/LineStore.h"

class QLabel;
class QTimer;
class TListViewEx;
class TPreviewTable;

// What one preview run made: the rows' lines (comma-delimited, every value quoted, no header)
// and the written columns' names as a line of the same form, or why there are none.
struct TLivePreviewRows {
  bool Made = false;
  rtl::String Message;  // the refusal or error when nothing was made
  rtl::String HeaderLine;
  TLineStore Lines;
};

// The first rows of AInputs as the list page would make them with ASeed: the whole run's row
// count, row numbers and random draws, only the first slice of about ARows rows written.
// ACancelled is looked at while the rows are made: set, the run stops early.
TLivePreviewRows MakePreviewRows(const TGenerateInputs& AInputs, uint64_t ASeed, int64_t ARows,
                                 const std::atomic<bool>& ACancelled);

class TLivePreview : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRows = 10;
  static constexpr int kDelayMs = 300;
  // The seed while the Seed box has none (or no number): the same rows at every change.
  static constexpr uint64_t kSeed = 1;
  // Runs going at once; a change made while that many go waits for the first to end.
  static constexpr int kMaxRuns = 2;

  explicit TLivePreview(QWidget* AParent = nullptr);
  // Stops the runs still going and waits for them.
  ~TLivePreview() override;

  // Reads the window's inputs when a preview is made (set by the owner).
  std::function<TGenerateInputs()> ReadInputs;

  // An input changed: a preview follows kDelayMs after the last of several changes.
  void InputsChanged();
  // Makes a preview now.
  void Refresh();
  // Off: hidden, and no run is made or shown; on: shown, with a preview made now.
  void SetActive(bool AActive);
  bool IsActive() const { return FActive; }
  // The height the preview asks for: a header and kRows / 2 rows, the rest scrolled to.
  int PreferredHeight() const;
  // The least height worth showing: a header and kLeastRows rows. With less room the window
  // hides the preview.
  static constexpr int kLeastRows = 2;
  int LeastHeight() const;

  // --- Not called by the program: for tests that look at it or hold a run back -------------
  TListViewEx* Table() const { return FView; }
  QLabel* MessageLabel() const { return FMessage; }
  const TPreviewTable& Rows() const { return *FTable; }
  // True while a change waits for its pause or a run is going.
  bool Busy() const;
  // Called on a run's thread before it makes its rows, with the inputs it makes them of.
  std::function<void(const TGenerateInputs&)> OnRunStarting;

 signals:
  // A preview's rows or message are shown.
  void Shown();

 protected:
  void showEvent(QShowEvent* AEvent) override;

 private:
  struct TRun;
  struct TRequest {
    uint64_t Generation = 0;
    TGenerateInputs Inputs;
    uint64_t Seed = kSeed;
  };
  // The table's height with its header, frame and scroll bar for ARows rows.
  int TableHeight(int ARows) const;
  void StartRun(TRequest ARequest);
  // On the window's thread once a run's thread has ended.
  void RunEnded(TRun* ARun);
  void Show(TLivePreviewRows& ARows);
  void ShowMessage(const QString& AText);
  // Stops every run still going (their results are dropped).
  void CancelRuns();

  TListViewEx* FView = nullptr;
  QLabel* FMessage = nullptr;
  QTimer* FDelay = nullptr;
  std::unique_ptr<TPreviewTable> FTable;
  std::list<std::unique_ptr<TRun>> FRuns;
  std::optional<TRequest> FWaiting;  // made once a run ends (kMaxRuns were going)
  uint64_t FGeneration = 0;          // the newest request's; results of others are dropped
  bool FActive = true;
};
