#include "mainwindow/LivePreview.h"

#include <algorithm>
#include <exception>
#include <thread>

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "generator/RowValueGenerator.h"
#include "mainwindow/GenerateRefusals.h"
#include "progress/MsgEvent.h"
#include "progress/Progress.h"
#include "rtl/SysUtils.h"
#include "run/GenerateRun.h"
#include "ui/ListViewEx.h"
#include "ui/PreviewTable.h"
#include "ui/QtText.h"

namespace {

// How often a run's thread looks whether a newer change stopped its run.
constexpr uint32_t kCancelCheckMs = 20;

// The slices the run is cut into so that its first holds at most ARows rows (and at least half
// of them when the run has more); a row count that is no number: one (the run refuses it).
int64_t PreviewParts(const rtl::String& ARowCount, int64_t ARows) {
  int64_t rows = 0;
  try {
    rows = rtl::StrToInt64(ARowCount);
  } catch (const std::exception&) {
    return 1;
  }
  if (rows <= ARows) return 1;
  return rows / ARows + (rows % ARows != 0 ? 1 : 0);
}

}  // namespace

TLivePreviewRows MakePreviewRows(const TGenerateInputs& AInputs, uint64_t ASeed, int64_t ARows,
                                 const std::atomic<bool>& ACancelled) {
  // The list page's run, its lines in the form the table reads whatever the delimiter and quotes
  // chosen: they change no value. No header line: the names come from HeaderLine.
  TGenerateInputs in = AInputs;
  in.Mode = gmList;
  in.Delimiter = u",";
  in.QuoteValues = true;
  in.QuoteChar = u"\"";
  in.WriteHeader = false;

  TLivePreviewRows result;
  TRowValueGenerator generator;
  TProgress progress;
  TMsgEvent done;
  try {
    TGenerateRun run(generator, progress, done);
    run.SetSeed(ASeed);
    run.SetThreads(1);
    run.SetPart(1, PreviewParts(in.Rows, ARows));
    if (run.Prepare(in, gmList)) {
      result.HeaderLine = run.HeaderLine();
      run.Start();
      run.Wait(
          [&] {
            if (ACancelled.load() && !progress.Terminated()) progress.BreakClick();
          },
          kCancelCheckMs);
    }
    const TRunOutcome& outcome = run.Finish();
    if (outcome.Status == TRunStatus::rsRefused || outcome.Status == TRunStatus::rsInvalidInput)
      result.Message = GenerateRefusalText(outcome);
    else if (outcome.Status != TRunStatus::rsCompleted)
      result.Message = outcome.Message;
    else
      result.Lines.Swap(run.CollectedLines());
  } catch (const std::exception& e) {
    result.Message = rtl::ErrorText(e);
  }
  result.Made = result.Message.empty();
  return result;
}

struct TLivePreview::TRun {
  TRequest Request;
  std::atomic<bool> Cancelled{false};
  TLivePreviewRows Rows;
  std::thread Thread;
};

TLivePreview::TLivePreview(QWidget* AParent)
    : QWidget(AParent), FTable(std::make_unique<TPreviewTable>(font())) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FView = new TListViewEx(this);
  FView->setObjectName(QStringLiteral("LivePreviewTable"));
  FView->SetColumnClick(false);
  FView->OnData = [this](TListViewEx&, TListItem& item) { FTable->FillRow(item); };
  FMessage = new QLabel(this);
  FMessage->setObjectName(QStringLiteral("LivePreviewMessage"));
  FMessage->setTextFormat(Qt::PlainText);
  FMessage->setWordWrap(true);
  FMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FMessage->hide();
  layout->addWidget(FView);
  layout->addWidget(FMessage);
  // The rows are made with quoted columns: a field without quotes is a NULL.
  FTable->SetUnquotedEmptyIsNull(true);

  FDelay = new QTimer(this);
  FDelay->setSingleShot(true);
  FDelay->setInterval(kDelayMs);
  connect(FDelay, &QTimer::timeout, this, [this] { Refresh(); });
}

TLivePreview::~TLivePreview() {
  CancelRuns();
  for (auto& run : FRuns)
    if (run->Thread.joinable()) run->Thread.join();
}

void TLivePreview::InputsChanged() {
  if (FActive) FDelay->start();
}

void TLivePreview::Refresh() {
  FDelay->stop();
  if (!FActive || !ReadInputs) return;
  TRequest request;
  request.Generation = ++FGeneration;
  request.Inputs = ReadInputs();
  uint64_t seed = 0;
  if (!request.Inputs.Seed.empty() && ReadSeedText(request.Inputs.Seed, seed)) request.Seed = seed;
  CancelRuns();
  if (static_cast<int>(FRuns.size()) >= kMaxRuns)
    FWaiting = std::move(request);
  else
    StartRun(std::move(request));
}

void TLivePreview::SetActive(bool AActive) {
  FActive = AActive;
  setVisible(AActive);
  if (AActive) {
    Refresh();
    return;
  }
  // Nothing made from here on is shown.
  FDelay->stop();
  ++FGeneration;
  FWaiting.reset();
  CancelRuns();
}

int TLivePreview::TableHeight(int ARows) const {
  const int header = FView->horizontalHeader()->sizeHint().height();
  const int rows = FView->verticalHeader()->defaultSectionSize() * ARows;
  const int frame = 2 * FView->frameWidth();
  const int scrollBar = FView->horizontalScrollBar()->sizeHint().height();
  return header + rows + frame + scrollBar;
}

int TLivePreview::PreferredHeight() const { return TableHeight(kRows / 2); }

int TLivePreview::LeastHeight() const { return TableHeight(kLeastRows); }

bool TLivePreview::Busy() const { return FDelay->isActive() || !FRuns.empty() || FWaiting; }

void TLivePreview::CancelRuns() {
  for (auto& run : FRuns) run->Cancelled.store(true);
}

void TLivePreview::StartRun(TRequest ARequest) {
  auto run = std::make_unique<TRun>();
  run->Request = std::move(ARequest);
  TRun* r = run.get();
  FRuns.push_back(std::move(run));
  const auto starting = OnRunStarting;
  r->Thread = std::thread([this, r, starting] {
    if (starting) starting(r->Request.Inputs);
    r->Rows = MakePreviewRows(r->Request.Inputs, r->Request.Seed, kRows, r->Cancelled);
    // Queued to this object: dropped if it is gone meanwhile (it waits for this thread first).
    QMetaObject::invokeMethod(
        this, [this, r] { RunEnded(r); }, Qt::QueuedConnection);
  });
}

void TLivePreview::RunEnded(TRun* ARun) {
  auto at = std::find_if(FRuns.begin(), FRuns.end(),
                         [ARun](const std::unique_ptr<TRun>& run) { return run.get() == ARun; });
  if (at == FRuns.end()) return;
  std::unique_ptr<TRun> run = std::move(*at);
  FRuns.erase(at);
  run->Thread.join();
  // Only the newest request's rows are shown: an older run that ends later is dropped.
  if (run->Request.Generation == FGeneration && !run->Cancelled.load()) Show(run->Rows);
  if (FWaiting && static_cast<int>(FRuns.size()) < kMaxRuns) {
    TRequest next = std::move(*FWaiting);
    FWaiting.reset();
    StartRun(std::move(next));
  }
}

void TLivePreview::showEvent(QShowEvent* AEvent) {
  QWidget::showEvent(AEvent);
  // The header's height is known once the table is shown: the owner's layout asks again.
  QTimer::singleShot(0, this, [this] { updateGeometry(); });
}

void TLivePreview::ShowMessage(const QString& AText) {
  FView->SetItemsCount(0);
  FView->hide();
  FMessage->setText(AText);
  FMessage->show();
  emit Shown();
}

void TLivePreview::Show(TLivePreviewRows& ARows) {
  if (!ARows.Made) {
    ShowMessage(QStringLiteral("No preview: ") + QS(ARows.Message));
    return;
  }
  FView->clearSelection();
  FView->SetItemsCount(0);
  FTable->Clear();
  FTable->MeasureLine(ARows.HeaderLine, TPreviewTable::nmFieldText);
  if (FTable->ColumnNames().Count() == 0) {
    ShowMessage(QStringLiteral("No preview: no column is written."));
    return;
  }
  FTable->Lines().Swap(ARows.Lines);
  FTable->MeasureLines(0);
  FTable->ShowIn(*FView);
  FMessage->hide();
  FView->show();
  // The header's height follows the columns shown.
  updateGeometry();
  emit Shown();
}
