#include "mainwindow/MainForm.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>

#include "generator/BuiltinLists.h"
#include "generator/PatternCheck.h"
#include "generator/RowValueGenerator.h"
#include "generator/UniqueValues.h"
#include "generator/ValueTags.h"
#include "mainwindow/DataSetForm.h"
#include "mainwindow/GenerateRefusals.h"
#include "mainwindow/LivePreview.h"
#include "mainwindow/MemoLines.h"
#include "progress/Progress.h"
#include "rtl/MemoryInfo.h"
#include "rtl/NumberedChoices.h"
#include "rtl/SysUtils.h"
#include "rtl/Version.h"
#include "run/GenerateRun.h"
#include "run/InputCheck.h"
#include "run/InputsSettings.h"
#include "run/OutputChoices.h"
#include "settings/StoredSettings.h"
#include "ui/ClickLabel.h"
#include "ui/DesktopLauncher.h"
#include "ui/ListViewEx.h"
#include "ui/Memo.h"
#include "ui/PatternHelpWindow.h"
#include "ui/PreviewTable.h"
#include "ui/ProfileView.h"
#include "ui/QtProgressControls.h"
#include "ui/QtText.h"
#include "ui/VirtualListModel.h"

namespace {

// What the pages of ResultPages stand for, in their order: the window's page indexes become
// the inputs' modes here and nowhere else. The drop-down lists' items are the captions of
// run/OutputChoices, in its order.
constexpr TGenerateMode kPageModes[] = {gmList, gmFile, gmSQL};
static_assert(kPageModes[pgList] == gmList && kPageModes[pgFile] == gmFile &&
              kPageModes[pgSQL] == gmSQL);

// The value of item `index`; the first item's when none is chosen.
template <typename E, size_t N>
E ItemValue(const E (&items)[N], int index) {
  E value = items[0];
  rtl::ChoiceOfNumber(items, index, value);
  return value;
}

template <typename E, size_t N>
int ItemIndex(const E (&items)[N], E value) {
  return std::max(0, rtl::NumberOfChoice(items, value));
}

// Calls an action when a key without modifiers is pressed in a widget (and the widget does
// nothing else with it). Owned by the widget.
class TKeyAction : public QObject {
 public:
  TKeyAction(QWidget* AWidget, int AKey, std::function<void()> AAction)
      : QObject(AWidget), FKey(AKey), FAction(std::move(AAction)) {
    AWidget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() != FKey || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    FAction();
    return true;
  }

 private:
  int FKey;
  std::function<void()> FAction;
};

// The pause after the last change of an input before the pattern check runs.
constexpr int kPatternCheckDelayMs = 400;

}  // namespace

// --- Creation ------------------------------------------------------------------------------

TMainForm::TMainForm(TViewCSVFileForm* AViewer, QWidget* parent)
    : TVForm(parent), FViewer(AViewer), FLauncher(std::make_unique<TDesktopLauncher>()) {
  setObjectName(QStringLiteral("QuorvaneMainForm"));
  CreateControls();
  SetMemoLines(ColumnsMemo, TGenerateInputs::DefaultColumns());
  WireControls();
  FormCreate();
}

TMainForm::~TMainForm() {
  // A run still under way stops after its current row; its file is closed as after Break.
  FRunController.reset();
  // A table still being read for its columns is read to its end; what it posts is dropped
  // with the window.
  if (FInferThread) FInferThread->join();
  if (FOriginalThread) FOriginalThread->join();
  FormDestroy();
}

void TMainForm::SetDesktopLauncher(std::unique_ptr<TDesktopLauncher> ALauncher) {
  if (ALauncher) FLauncher = std::move(ALauncher);
}

const TLineStore& TMainForm::PreviewLines() const { return FPreview->Lines(); }
const rtl::TStringList& TMainForm::PreviewColumnNames() const { return FPreview->ColumnNames(); }
const std::vector<int>& TMainForm::PreviewColumnWidths() const { return FPreview->ColumnWidths(); }

void TMainForm::WireControls() {
  QAction* copyAction = ResultMenu->addAction(QStringLiteral("&Copy"));
  copyAction->setObjectName(QStringLiteral("CopyAction"));
  connect(copyAction, &QAction::triggered, this, [this] { CopyActionClick(); });

  connect(GenerateButton, &QPushButton::clicked, this, [this] { GenerateButtonClick(); });
  connect(CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });
  connect(DataSetButton, &QPushButton::clicked, this, [this] { DataSetButtonClick(); });
  connect(InferButton, &QPushButton::clicked, this, [this] { InferButtonClick(); });
  connect(HelpButton, &QPushButton::clicked, this, [this] { HelpButtonClick(); });
  connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
          [this] { HelpButtonClick(); });
  connect(LinkLabel, &TClickLabel::clicked, this, [this] { LinkLabelClick(); });
  connect(ResultPages, &QTabWidget::currentChanged, this, [this] { ResultPagesChange(); });
  connect(ResultTabSet, &QTabBar::currentChanged, this,
          [this](int tab) { ResultTabSetChange(tab); });
  connect(SaveListButton, &QPushButton::clicked, this, [this] { SaveListButtonClick(); });
  connect(SaveSQLButton, &QPushButton::clicked, this, [this] { SaveSQLButtonClick(); });
  connect(BrowseButton, &QPushButton::clicked, this, [this] { BrowseButtonClick(); });
  connect(ExploreButton, &QPushButton::clicked, this, [this] { ExploreButtonClick(); });
  connect(ViewOutputFileButton, &QPushButton::clicked, this,
          [this] { ViewOutputFileButtonClick(); });
  connect(ColumnsNameEdit, &QLineEdit::textChanged, this, [this] { ColumnsNameEditChange(); });
  // Emptied, the columns box holds no columns of the original any more.
  connect(ColumnsMemo, &QPlainTextEdit::textChanged, this, [this] {
    if (!FOriginalPath.isEmpty() && ColumnsMemo->toPlainText().trimmed().isEmpty())
      SetOriginalSource({}, {});
  });
  connect(ProfileView, &TProfileView::CompareToggled, this, [this] { UpdateOriginalComparison(); });
  // The name box follows the list however a set is chosen: a click, the arrow keys, Home,
  // End or a page key.
  connect(ColumnsListBox, &QListView::clicked, this, [this] { ColumnsListBoxClick(); });
  connect(ColumnsListBox->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { ColumnsListBoxClick(); });
  connect(ColumnsSaveButton, &QPushButton::clicked, this, [this] { ColumnsSaveButtonClick(); });
  connect(ColumnsLoadButton, &QPushButton::clicked, this, [this] { ColumnsLoadButtonClick(); });
  connect(ColumnsDeleteButton, &QPushButton::clicked, this, [this] { ColumnsDeleteButtonClick(); });
  FColumnsListModel->OnData = [this](int index) -> rtl::String {
    if (index < 0 || index >= FStoredColumnsList->Count()) return {};
    return FStoredColumnsList->GetSettings(index).Name();  // ColumnsListBoxData
  };

  // The keyboard: Generate on Ctrl+Return and F5 while it is enabled, Break on Esc while a
  // run goes (Esc is the window's then and does nothing else), Delete in the stored sets as
  // the Delete button.
  for (const QKeySequence& keys :
       {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter),
        QKeySequence(Qt::Key_F5)}) {
    auto* generate = new QShortcut(keys, this);
    connect(generate, &QShortcut::activated, this, [this] {
      if (GenerateButton->isEnabled()) GenerateButtonClick();
    });
  }
  // JSON Lines are written without a byte-order mark: the choice with one is not offered.
  connect(OutFileRowsComboBox, &QComboBox::currentIndexChanged, this,
          [this] { OfferEncodingsForRows(); });

  FBreakShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  FBreakShortcut->setEnabled(false);
  connect(FBreakShortcut, &QShortcut::activated, this, [this] { FRunController->Break(); });
  new TKeyAction(ColumnsListBox, Qt::Key_Delete, [this] {
    if (ColumnsDeleteButton->isEnabled()) ColumnsDeleteButtonClick();
  });

  // The pattern check runs a moment after the last change of an input it reads.
  FPatternCheckTimer = new QTimer(this);
  FPatternCheckTimer->setSingleShot(true);
  FPatternCheckTimer->setInterval(kPatternCheckDelayMs);
  connect(FPatternCheckTimer, &QTimer::timeout, this, [this] { UpdatePatternWarnings(); });
  auto recheck = [this] { FPatternCheckTimer->start(); };
  for (TMemo* memo : {ColumnsMemo, MacroMemo, RotateMemo})
    connect(memo, &QPlainTextEdit::textChanged, this, recheck);
  for (QCheckBox* box : {RotateAsPatternsCheckBox, PredefinedTagsCheckBox})
    connect(box, &QCheckBox::toggled, this, recheck);
  connect(DelimiterEdit, &QLineEdit::textChanged, this, recheck);
  connect(ResultPages, &QTabWidget::currentChanged, this, recheck);

  // The live preview follows the inputs that change the rows, a moment after the last change.
  LivePreview->ReadInputs = [this] { return ReadInputs(); };
  auto preview = [this] { LivePreview->InputsChanged(); };
  for (TMemo* memo : {ColumnsMemo, MacroMemo, RotateMemo})
    connect(memo, &QPlainTextEdit::textChanged, LivePreview, preview);
  for (QCheckBox* box : {RotateAsPatternsCheckBox, PredefinedTagsCheckBox, AliasSymbolCheckBox})
    connect(box, &QCheckBox::toggled, LivePreview, preview);
  for (QLineEdit* edit : {RowsEdit, SeedEdit})
    connect(edit, &QLineEdit::textChanged, LivePreview, preview);
  connect(AliasSymbolComboBox, &QComboBox::currentTextChanged, LivePreview, preview);
  connect(LivePreviewCheckBox, &QCheckBox::toggled, this, [this](bool on) {
    LivePreview->SetActive(on);
    // Turned on, it shows once the left column is found to have room for it.
    if (on) LivePreview->hide();
    ArrangeLeftColumn();
  });

  for (TListViewEx* view : {ResultView, ResultTextView, SQLMemo}) {
    view->SetColumnClick(false);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
      FPopupSource = view;
      ResultMenu->exec(view->viewport()->mapToGlobal(pos));
    });
    view->OnChange = [this](TListViewEx& sender, int item) { ListViewChange(sender, item); };
    view->OnKeyDown = [this](TListViewEx& sender, int& key, Qt::KeyboardModifiers shift) {
      if (key == Qt::Key_C && (shift & Qt::ControlModifier)) CopySelectedRows(sender);
    };
  }
  ResultView->OnData = [this](TListViewEx&, TListItem& item) { FPreview->FillRow(item); };
  ResultTextView->OnData = [this](TListViewEx&, TListItem& item) { ResultView2Data(item); };
  SQLMemo->OnData = [this](TListViewEx&, TListItem& item) { SQLMemoData(item); };
}

void TMainForm::FormCreate() {
  FPreviewHeader = false;
  FPreview = std::make_unique<TPreviewTable>(ResultView->font());
  FStoredColumnsList = std::make_unique<TStoredSettingsList>();
  FProgressHost = std::make_unique<TQtProgressHost>();
  FProgress = std::make_unique<TProgress>(FProgressHost.get());
  FRunController = std::make_unique<TRunController>(*FProgress);
  connect(FRunController.get(), &TRunController::StateChanged, this,
          [this](TRunState state) { RunStateChanged(state); });
  connect(FRunController.get(), &TRunController::ResultReady, this, [this](const TRunEnd& end) {
    if (end.Started && end.Mode == gmList) FListStoppedEarly = end.Outcome.Broken;
    if (end.Started && end.Mode != gmFile) ShowCollectedLines(end.Mode);
  });
  connect(FRunController.get(), &TRunController::Finished, this,
          [this](const TRunEnd& end) { FinishRun(end); });

  // The predefined tags, then the value tags, a %%LIST%% line per built-in list, and a
  // reference transformed (its tooltip, the pattern help, names every transform).
  QStringList templates;
  for (int i = ptColumn; i <= ptFormatDT; ++i) templates += QS(kPredefinedTagTemplates[i]);
  for (rtl::StringView t : kValueTagTemplates) templates += QS(t);
  templates += QS(kUniqueTagTemplate);
  for (rtl::StringView name : kBuiltinListNames)
    templates += QS(u"%%LIST:" + rtl::String(name) + u"%%");
  templates += QStringLiteral("%%=Name:ascii:lower%%");
  PredefinedTagsMemo->setPlainText(templates.join(QLatin1Char('\n')));
  PredefinedTagsMemo->setToolTip(
      QStringLiteral("F1 opens the pattern language and every tag, with examples."));

  setWindowTitle(QStringLiteral("Quorvane ") + QLatin1String(kQuorvaneVersion) +
                 QStringLiteral(" [x64]"));
  EditionLabel->setText(QS(FormatEdition()));
  EditionLabel->adjustSize();
  CopyrightLabel->setText(QS(FormatCopyright(2013)));
  CopyrightLabel->adjustSize();

  ResultView->show();
  ResultTextView->hide();
  ProfileView->hide();

  FProgressBarAdapter = std::make_unique<TQtProgressBar>(RunProgressBar);
  FBreakButtonAdapter = std::make_unique<TQtButton>(BreakButton);
  FElapsedTitleAdapter = std::make_unique<TQtLabel>(ElapsedTitleLabel);
  FElapsedAdapter = std::make_unique<TQtLabel>(ElapsedLabel);
  FProcessedTitleAdapter = std::make_unique<TQtLabel>(ProcessedTitleLabel);
  FProcessedAdapter = std::make_unique<TQtLabel>(ProcessedLabel);
  FProgress->SetProgressBar(FProgressBarAdapter.get());
  FProgress->SetBreakButton(FBreakButtonAdapter.get());
  FProgress->SetElapsedTitleLabel(FElapsedTitleAdapter.get());
  FProgress->SetElapsedLabel(FElapsedAdapter.get());
  FProgress->SetProcessedTitleLabel(FProcessedTitleAdapter.get());
  FProgress->SetProcessedLabel(FProcessedAdapter.get());
  FProgress->SetFlags(pfPBHidden | pfBBHidden);
  FProgress->SetUpdatePeriod(1000);
  FProgress->UpdateTimer().SetEnabled(true);

  try {
    LoadSettings();
  } catch (const std::exception& e) {
    ShowError(rtl::ErrorText(e));
    return;
  }
  ResultPagesChange();
  UpdatePatternWarnings();
  LivePreview->Refresh();
}

void TMainForm::UpdatePatternWarnings() {
  FPatternCheckTimer->stop();
  const std::vector<TPatternWarning> warnings = CheckGenerateInputs(ReadInputs());
  if (warnings.empty()) {
    PatternWarningsLabel->hide();
    PatternWarningsLabel->clear();
    PatternWarningsLabel->setToolTip(QString());
    ArrangeLeftColumn();
    return;
  }
  QStringList all;
  for (const TPatternWarning& w : warnings) all += QS(w.Text());
  QString text = all.first();
  if (all.size() > 1)
    text = QStringLiteral("%1 warnings (all in the tooltip). ").arg(all.size()) + text;
  PatternWarningsLabel->setText(text);
  PatternWarningsLabel->setToolTip(all.join(QLatin1Char('\n')));
  PatternWarningsLabel->show();
  ArrangeLeftColumn();
}

void TMainForm::FormDestroy() {
  try {
    SaveSettings();
  } catch (const std::exception& e) {
    ShowError(rtl::ErrorText(e));
  }
  // The progress object references the adapters; it goes first.
  FProgress.reset();
}

void TMainForm::ShowError(const rtl::String& AMessage) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Quorvane"), QS(AMessage), QMessageBox::Ok,
                  this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

// --- Inputs and settings --------------------------------------------------------------------

TGenerateInputs TMainForm::ReadInputs() const {
  TGenerateInputs in;
  in.Columns = MemoLines(ColumnsMemo);
  in.MacroTagLines = MemoLines(MacroMemo);
  in.Rotates = MemoLines(RotateMemo);
  in.RotateAsPatterns = RotateAsPatternsCheckBox->isChecked();
  in.Rows = RS(RowsEdit->text());
  in.Delimiter = RS(DelimiterEdit->text());
  in.QuoteValues = QuoteCheckBox->isChecked();
  in.QuoteChar = RS(QuoteEdit->text());
  in.WriteHeader = HeadersCheckBox->isChecked();
  in.UseAliasSymbol = AliasSymbolCheckBox->isChecked();
  in.AliasSymbol = RS(AliasSymbolComboBox->currentText());
  in.EvaluatePredefinedTags = PredefinedTagsCheckBox->isChecked();
  in.Mode = ItemValue(kPageModes, ResultPages->currentIndex());
  in.OutputFile = RS(OutputFileEdit->text());
  in.OutFileFormat = CaptionValue(kFileEncodingChoices, OutFileFormatComboBox->currentIndex());
  in.OutFileEndings = CaptionValue(kLineEndChoices, OutFileEndingsComboBox->currentIndex());
  in.SQLTableName = RS(SQLTableNameEdit->text());
  in.SQLEscapeNames = SQLEscapeNamesCheckBox->isChecked();
  in.SQLQuotes = CaptionValue(kSQLNameQuotingChoices, SQLQuotesComboBox->currentIndex()).quoting;
  in.FileRows = CaptionValue(kFileRowChoices, OutFileRowsComboBox->currentIndex());
  in.SQLCreateTable = SQLCreateTableCheckBox->isChecked();
  in.SQLBatchRows = SQLBatchRowsSpinBox->value();
  in.SQLTransaction = SQLTransactionCheckBox->isChecked();
  in.Seed = RS(SeedEdit->text());
  return in;
}

void TMainForm::WriteInputs(const TGenerateInputs& in) {
  SetMemoLines(ColumnsMemo, in.Columns);
  SetMemoLines(MacroMemo, in.MacroTagLines);
  SetMemoLines(RotateMemo, in.Rotates);
  RotateAsPatternsCheckBox->setChecked(in.RotateAsPatterns);
  RowsEdit->setText(QS(in.Rows));
  DelimiterEdit->setText(QS(in.Delimiter));
  QuoteCheckBox->setChecked(in.QuoteValues);
  QuoteEdit->setText(QS(in.QuoteChar));
  HeadersCheckBox->setChecked(in.WriteHeader);
  AliasSymbolCheckBox->setChecked(in.UseAliasSymbol);
  AliasSymbolComboBox->setEditText(QS(in.AliasSymbol));
  PredefinedTagsCheckBox->setChecked(in.EvaluatePredefinedTags);
  ResultPages->setCurrentIndex(ItemIndex(kPageModes, in.Mode));
  OutputFileEdit->setText(QS(in.OutputFile));
  OutFileFormatComboBox->setCurrentIndex(CaptionIndex(kFileEncodingChoices, in.OutFileFormat));
  OutFileEndingsComboBox->setCurrentIndex(CaptionIndex(kLineEndChoices, in.OutFileEndings));
  SQLTableNameEdit->setText(QS(in.SQLTableName));
  SQLEscapeNamesCheckBox->setChecked(in.SQLEscapeNames);
  SQLQuotesComboBox->setCurrentIndex(
      CaptionIndex(kSQLNameQuotingChoices, TSQLNameQuoting{true, in.SQLQuotes}));
  OutFileRowsComboBox->setCurrentIndex(CaptionIndex(kFileRowChoices, in.FileRows));
  SQLCreateTableCheckBox->setChecked(in.SQLCreateTable);
  SQLBatchRowsSpinBox->setValue(static_cast<int>(std::clamp<int64_t>(
      in.SQLBatchRows, SQLBatchRowsSpinBox->minimum(), SQLBatchRowsSpinBox->maximum())));
  SQLTransactionCheckBox->setChecked(in.SQLTransaction);
  SeedEdit->setText(QS(in.Seed));
  OfferEncodingsForRows();
}

void TMainForm::OfferEncodingsForRows() {
  const bool json =
      CaptionValue(kFileRowChoices, OutFileRowsComboBox->currentIndex()) == TFileRows::JSONLines;
  const int withBOM = CaptionIndex(kFileEncodingChoices, TOutFileFormat::UTF8BOM);
  if (auto* items = qobject_cast<QStandardItemModel*>(OutFileFormatComboBox->model()))
    if (QStandardItem* item = items->item(withBOM)) item->setEnabled(!json);
  if (json && OutFileFormatComboBox->currentIndex() == withBOM)
    OutFileFormatComboBox->setCurrentIndex(
        CaptionIndex(kFileEncodingChoices, TOutFileFormat::UTF8));
}

void TMainForm::LoadSettings() {
  TGenerateInputs in = ReadInputs();
  ::LoadSettings(GetSettingsFileName(true), in, *FStoredColumnsList);
  WriteInputs(in);
  UpdateColumnsListBox();
}

void TMainForm::SaveSettings() {
  // Brings in the column sets another window saved meanwhile: the list shows them too.
  ::SaveSettings(GetSettingsFileName(false), ReadInputs(), *FStoredColumnsList);
  UpdateColumnsListBox();
}

// --- Generate -----------------------------------------------------------------------------

bool TMainForm::IsRunning() const { return !FRunController->IsIdle(); }

void TMainForm::GenerateButtonClick() {
  if (!FRunController->IsIdle()) return;
  try {
    SaveSettings();
  } catch (const std::exception& e) {
    ShowError(rtl::ErrorText(e));
    emit RunFinished();
    return;
  }
  const TGenerateMode mode = ItemValue(kPageModes, ResultPages->currentIndex());
  // An empty box draws the seed from the clock; anything else must be a seed.
  const bool seeded = !SeedEdit->text().isEmpty();
  uint64_t seed = 0;
  if (seeded && !ReadSeedText(RS(SeedEdit->text()), seed)) {
    Warning(kGenerateCaption,
            u"The Seed box takes a whole number from 0 to 18446744073709551615, or nothing for "
            u"a seed from the clock; \"" +
                RS(SeedEdit->text()) + u"\" is none.");
    SeedEdit->setFocus(Qt::OtherFocusReason);
    SeedEdit->selectAll();
    emit RunFinished();
    return;
  }

  switch (mode) {
    case gmFile:
      FileCompletedLabel->hide();
      FileWaitLabel->show();
      break;
    case gmList:
      ClearPreview();
      FPreviewHeader = HeadersCheckBox->isChecked();
      // Quoted columns write a NULL as the only field without quotes: the table greys it.
      FPreview->SetUnquotedEmptyIsNull(QuoteCheckBox->isChecked() && !QuoteEdit->text().isEmpty());
      break;
    case gmSQL:
      FSQLLines.Clear();
      SQLMemo->clearSelection();
      SQLMemo->SetItemsCount(0);
      SQLCompletedLabel->hide();
      SQLWaitLabel->show();
      break;
  }

  TRunSetup setup;
  setup.Configure = [this, mode, seeded, seed](TGenerateRun& run) {
    if (seeded) run.SetSeed(seed);
    // A list run counts its rows into the profile view as it writes them (on its worker).
    if (mode == gmList) run.SetProfile(&ProfileView->Profile(), true);
    // The list and SQL pages keep their rows in memory: a run they cannot hold is refused, or
    // stopped once its first rows show it will not fit. Every view of the lines costs its
    // rows' memory too; the list page has two.
    if (mode != gmFile)
      run.SetCollectLimit(MemoryBudget(), TListViewEx::kRowBytes * (mode == gmList ? 2 : 1));
  };
  setup.Prepared = [this, mode](const TGenerateRun& run) {
    if (mode == gmList) MeasurePreviewLine(run.HeaderLine());
  };
  // The run goes on while the window handles its events; the controller finishes it.
  FRunController->Start(ReadInputs(), mode, setup);
}

int64_t TMainForm::MemoryBudget() const {
  if (FMemoryBudget > 0) return FMemoryBudget;
  const int64_t free = rtl::AvailableMemory();
  // A fifth stays for the rest of the window and for painting; unknown: no bound.
  return free < 0 ? 0 : std::max<int64_t>(free - free / 5, 1);
}

void TMainForm::RunStateChanged(TRunState AState) {
  FBreakShortcut->setEnabled(AState == TRunState::Running || AState == TRunState::Stopping);
  if (AState == TRunState::Running)
    DisableGenerate();
  else if (AState == TRunState::Idle)
    EnableGenerate();
}

void TMainForm::DisableGenerate() {
  // Generate stays disabled (and the page fixed) from here to the end of the run. Disabling
  // the focused button hands the focus to the next control, which must not keep it.
  FFocusBeforeRun = QApplication::focusWidget();
  if (FFocusBeforeRun && FFocusBeforeRun->window() != this) FFocusBeforeRun = nullptr;
  GenerateButton->setEnabled(false);
  FFocusDuringRun = QApplication::focusWidget();
  QCoreApplication::processEvents();
}

void TMainForm::EnableGenerate() {
  GenerateButton->setEnabled(true);
  // The focus returns to where it was (Generate, for a click or a key on it) unless the
  // user has put it elsewhere meanwhile.
  QWidget* now = QApplication::focusWidget();
  if (now && now != FFocusDuringRun.data()) return;
  QWidget* back = FFocusBeforeRun.data();
  if (!back || !back->isEnabled() || !back->isVisible()) back = GenerateButton;
  back->setFocus(Qt::OtherFocusReason);
}

void TMainForm::FinishRun(const TRunEnd& AEnd) {
  const TGenerateMode mode = AEnd.Mode;
  const bool started = AEnd.Started;
  const TRunOutcome& outcome = AEnd.Outcome;
  const bool completed = outcome.Status == TRunStatus::rsCompleted;

  FileWaitLabel->hide();
  SQLWaitLabel->hide();
  if (started && completed && mode == gmFile) {
    FileCompletedLabel->setText(QS(outcome.CompletionText));
    FileCompletedLabel->show();
  } else if (started && completed && mode == gmSQL) {
    QString text = QS(outcome.CompletionText);
    if (SQLMemo->ItemsCount() < FSQLLines.Count())
      text += QStringLiteral(" The first %1 lines are shown.").arg(SQLMemo->ItemsCount());
    SQLCompletedLabel->setText(text);
    SQLCompletedLabel->adjustSize();
    SQLCompletedLabel->show();
  }

  if (outcome.Status == TRunStatus::rsRefused) {
    Warning(kGenerateCaption, GenerateRefusalText(outcome));
  } else if (!completed) {
    rtl::String message = outcome.Message;
    if (started && outcome.OldFileKept)
      message += u"\n\nNo rows were written; the output file is as it was.";
    else if (started && outcome.RowsDiscarded)
      message += u"\n\nNo rows were written.";
    else if (started)
      message += rtl::Format(u"\n\n%d rows were written before the error.", {outcome.Rows});
    ShowError(message);
  }
  emit RunFinished();
  if (FCloseRequested) QTimer::singleShot(0, this, [this] { close(); });
}

void TMainForm::ShowCollectedLines(TGenerateMode AMode) {
  // Taking over the lines and filling the views can take seconds for millions of rows: the
  // progress bar stays busy meanwhile, and Generate stays disabled until they show.
  if (AMode == gmList) {
    ResultLabel->setText(QStringLiteral("Result list (preparing the rows...):"));
    ResultLabel->adjustSize();
  }
  ShowBusy(true);
  if (AMode == gmList) {
    FPreview->Lines().Swap(FRunController->CollectedLines());
    FPreview->SetFirstRow(FPreviewHeader ? 1 : 0);
    MeasureCollectedLines(FRunController->HeaderWritten() ? 1 : 0);
    ProfileView->ShowProfile();
    UpdateOriginalComparison();
    ShowPreview();
  } else {
    FSQLLines.Swap(FRunController->CollectedLines());
    SQLWaitLabel->hide();
    ShowSQLLines();
  }
  // Input that arrived while the views were filled reaches the window now, while Generate
  // is still disabled: a click on the greyed button is dropped instead of starting a run.
  QCoreApplication::processEvents();
  ShowBusy(false);
}

void TMainForm::ShowBusy(bool ABusy) {
  // A bar without a range moves to and fro: work of unknown length.
  RunProgressBar->setRange(0, ABusy ? 0 : 100);
  RunProgressBar->setValue(0);
  RunProgressBar->setVisible(ABusy);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (!FRunController->IsIdle()) {
    // Stop the run after its current row; the window closes once the run has finished.
    FCloseRequested = true;
    FRunController->Break();
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void TMainForm::CloseButtonClick() { close(); }

void TMainForm::DataSetButtonClick() {
  if (!FDataSetForm) FDataSetForm = new TDataSetForm(this);
  FDataSetForm->show();
  FDataSetForm->raise();
  FDataSetForm->activateWindow();
}

void TMainForm::HelpButtonClick() {
  if (!FHelpWindow) {
    FHelpWindow = new TPatternHelpWindow(this);
    connect(FHelpWindow, &TPatternHelpWindow::InsertLine, this,
            [this](const QString& line) { InsertColumnLine(line); });
  }
  FHelpWindow->show();
  FHelpWindow->raise();
  FHelpWindow->activateWindow();
}

void TMainForm::InsertColumnLine(const QString& ALine) {
  QTextCursor cursor = ColumnsMemo->textCursor();
  cursor.clearSelection();
  if (cursor.block().text().isEmpty()) {
    cursor.insertText(ALine);
  } else if (cursor.atBlockStart()) {
    cursor.insertText(ALine + QLatin1Char('\n'));
    cursor.movePosition(QTextCursor::PreviousCharacter);
  } else {
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(QLatin1Char('\n') + ALine);
  }
  ColumnsMemo->setTextCursor(cursor);
}

void TMainForm::LinkLabelClick() {
  QDesktopServices::openUrl(
      QUrl(QString::fromLatin1(kProductSite) + QString::fromLatin1(kProductPagePath)));
}

void TMainForm::ResultPagesChange() {
  GenerateButton->setText(ResultPages->currentWidget() == FileTabSheet
                              ? QStringLiteral("&Generate File >>")
                              : QStringLiteral("&Generate List >>"));
}

bool TMainForm::ResultPagesChanging() { return FRunController->IsIdle(); }
