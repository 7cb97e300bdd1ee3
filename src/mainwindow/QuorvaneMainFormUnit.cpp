/*
 * Builds the main window in code at fixed design coordinates, wires each control to its handler,
 * and runs generation from it. The constructor calls CreateControls to make and place the widgets,
 * then FormCreate to build the generator, CSV parser, progress reporting and stored column sets
 * and to load the saved settings. GenerateButtonClick saves settings, reads every control into a
 * TGenerateInputs, and runs a TGenerateRun whose worker is waited on while the event loop keeps
 * pumping. Afterwards it moves the collected lines into the list preview, where FCSVParser
 * measures column widths and splits cells on demand, or into the SQL memo. Stored column sets live
 * in FStoredColumnsList and reach the list box through a model that holds only a count.
 */
#include "mainwindow/QuorvaneMainFormUnit.h"

#include <algorithm>

#include <QAbstractListModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "generator/BuiltinLists.h"
#include "generator/PatternCheck.h"
#include "generator/PatternHelp.h"
#include "generator/QuorvaneUnit.h"
#include "generator/ValueTags.h"
#include "progress/uMsgEvent.h"
#include "progress/uProgress.h"
#include "rtl/Random.h"
#include "rtl/SysUtils.h"
#include "rtl/Version.h"
#include "run/GenerateRun.h"
#include "run/InputCheck.h"
#include "run/MainSettings.h"
#include "settings/uStoredSettings.h"
#include "textio/uCSVParser.h"
#include "ui/Anchors.h"
#include "ui/ClickLabel.h"
#include "ui/ListViewExUnit.h"
#include "ui/ProfileView.h"
#include "ui/QtProgressControls.h"
#include "ui/QtText.h"
#include "ui/TextWidthMeter.h"
#include "viewer/ViewCSVFileUnit.h"

namespace {

// The window's design size: the constructor resizes to it, and FAnchors takes it as the reference
// size for the controls it moves or stretches when the window is resized.
constexpr int kDesignWidth = 1154;
constexpr int kDesignHeight = 715;
// Bounds for preview column widths in MeasurePreviewLine: each new column starts at 50 pixels and
// grows only up to 300.
constexpr int kMinColumnWidth = 50;
constexpr int kMaxColumnWidth = 300;
// Added to a measured text width to give a column width, so a value 100 pixels wide needs a
// 116-pixel column.
constexpr int kTextPadding = 16;
// The column memo's designed height, and the room the pattern warnings take from it.
constexpr int kRegExpMemoHeight = 195;
// When warnings show, RegExpMemo shrinks from 195 to 147 pixels and the warnings label fills the
// freed strip, placed at y 184 with a height of 46.
constexpr int kWarningsHeight = 48;
// The pause after the last change of an input before the pattern check runs.
constexpr int kPatternCheckDelayMs = 400;
const char16_t* const kStoredColumns = u"StoredColumns";
const char16_t* const kStoredColumnLine = u"Column";
// A format whose %s is filled with the typed name when Load or Delete finds no stored set of that
// name.
const char16_t* const kNotFound = u"Settings \"%s\" not found";

// A tab bar that asks before it lets the user leave the current tab.
class TGuardedTabBar : public QTabBar {
 public:
  // Asked before each tab change; left empty, every change is allowed.
  std::function<bool()> CanChange;

 protected:
  // True when no callback is set or the callback agrees.
  bool Allowed() const { return !CanChange || CanChange(); }
  void mousePressEvent(QMouseEvent* e) override {
    // A refused press is accepted so it does not travel on to the parent widget.
    if (Allowed()) QTabBar::mousePressEvent(e); else e->accept();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (Allowed()) QTabBar::keyPressEvent(e); else e->accept();
  }
  void wheelEvent(QWheelEvent* e) override {
    if (Allowed()) QTabBar::wheelEvent(e); else e->accept();
  }
};

// The page control: its tabs refuse a change while the window says no.
class TPageControl : public QTabWidget {
 public:
  // The bar is made without a parent; setTabBar hands it to the tab widget, which then owns it.
  explicit TPageControl(QWidget* parent) : QTabWidget(parent), FBar(new TGuardedTabBar) {
    setTabBar(FBar);
  }
  void SetCanChange(std::function<bool()> f) { FBar->CanChange = std::move(f); }

 protected:
  // QTabWidget switches pages from the keyboard (such as Ctrl+Tab) in its own key handler, outside
  // the bar, so the same check is needed here as well.
  void keyPressEvent(QKeyEvent* e) override {
    if (FBar->CanChange && !FBar->CanChange()) {
      e->accept();
      return;
    }
    QTabWidget::keyPressEvent(e);
  }

 private:
  TGuardedTabBar* FBar;
};

// A list box that holds only a count and asks for the visible items' texts.
class TVirtualListModel : public QAbstractListModel {
 public:
  // Called for each row the view asks to display; no text is cached, so the texts always come from
  // their current source.
  std::function<rtl::String(int)> OnData;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : FCount;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    // Only the display text is given; other roles, invalid indexes or a missing callback return an
    // empty value.
    if (role != Qt::DisplayRole || !index.isValid() || !OnData) return {};
    return QS(OnData(index.row()));
  }
  // A full reset makes attached views drop their cached rows and selection, whatever the old and
  // new counts are.
  void SetCount(int count) {
    beginResetModel();
    FCount = count;
    endResetModel();
  }

 private:
  int FCount = 0;
};

// With no width given, the widget sizes itself to its contents and only moves; with a width, it
// gets the exact rectangle (a height should then be given too).
template <class W>
W* Place(W* w, const char* name, int x, int y, int width = -1, int height = -1) {
  w->setObjectName(QLatin1String(name));
  if (width < 0) {
    w->adjustSize();
    w->move(x, y);
  } else {
    w->setGeometry(x, y, width, height);
  }
  return w;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
  return Place(new QLabel(text, parent), name, x, y);
}

// Memos never wrap lines and always show both scroll bars.
QPlainTextEdit* MakeMemo(QWidget* parent, const char* name, int x, int y, int w, int h) {
  auto* memo = Place(new QPlainTextEdit(parent), name, x, y, w, h);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return memo;
}

// A caption left of its edit box keeps its designed place; with a font wider than the
// designed one it is narrowed just enough to end before the box.
void FitLabelBefore(QLabel* label, const QWidget* edit) {
  // The room runs from the label's left edge to 2 pixels before the box; a box that starts at or
  // left of the label leaves nothing to fit.
  const int room = edit->x() - 2 - label->x();
  if (room <= 0) return;
  // Letter spacing drops 4 percent per step while the label is still too wide: 96, 92, 88, 84,
  // then 80, where the loop stops even if the caption still overlaps the box.
  for (int spacing = 100; label->sizeHint().width() > room && spacing > 80; spacing -= 4) {
    QFont f = label->font();
    f.setLetterSpacing(QFont::PercentageSpacing, spacing - 4);
    label->setFont(f);
  }
  // Resizes the label to its final font so its width matches the text.
  label->adjustSize();
}

// Gives the memo's whole plain text to a string list, which splits it into lines.
rtl::TStringList MemoLines(const QPlainTextEdit* memo) {
  rtl::TStringList lines;
  lines.SetText(RS(memo->toPlainText()));
  return lines;
}

// Fills a memo from a string list or a line store.
template <class TLines>
void SetMemoLines(QPlainTextEdit* memo, const TLines& lines) {
  // Lines are joined with single newlines and no trailing one, so three lines give two separators,
  // and setPlainText replaces the memo's whole content.
  QString text;
  for (int i = 0; i < lines.Count(); ++i) {
    if (i) text += QLatin1Char('\n');
    text += QS(lines[i]);
  }
  memo->setPlainText(text);
}

}  // namespace

// --- Creation ------------------------------------------------------------------------------

TQuorvaneMainForm::TQuorvaneMainForm(TViewCSVFileForm* AViewer, QWidget* parent)
    : TVForm(parent), FViewer(AViewer) {
  setObjectName(QStringLiteral("QuorvaneMainForm"));
  // The system UI face at 8 points is set before CreateControls, so every adjustSize and sizeHint
  // in the layout, and the width meter built in FormCreate, use this font.
  QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  f.setStyleHint(QFont::SansSerif);
  f.setPointSize(8);
  setFont(f);
  // The window starts at the design size, which is what the anchors and the fixed coordinates
  // below assume.
  resize(kDesignWidth, kDesignHeight);
  // CreateControls must run first: FormCreate fills and reads widgets it makes, and loading
  // settings writes into them.
  CreateControls();
  FormCreate();
}

// Destruction saves the current inputs through FormDestroy.
TQuorvaneMainForm::~TQuorvaneMainForm() { FormDestroy(); }

void TQuorvaneMainForm::CreateControls() {
  setWindowTitle(QStringLiteral("Quorvane"));

  // Left column.
  RegExpLabel = MakeLabel(this, "RegExpLabel", QStringLiteral("Columns (ColumnName=RegExp):"), 16, 16);
  RegExpMemo = MakeMemo(this, "RegExpMemo", 16, 35, 345, kRegExpMemoHeight);
  // The columns memo starts with the generator's default column lines; saved settings can replace
  // them in FormCreate.
  SetMemoLines(RegExpMemo, TGenerateInputs::DefaultColumns());
  // The warnings label sits over the lower 46 pixels of the memo's designed area and stays hidden
  // until UpdatePatternWarnings finds something to show.
  PatternWarningsLabel = Place(new QLabel(this), "PatternWarningsLabel", 16, 35 + kRegExpMemoHeight - kWarningsHeight + 2,
                               345, kWarningsHeight - 2);
  PatternWarningsLabel->setWordWrap(true);
  PatternWarningsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Plain text, so characters in a pattern or warning are shown as they are and never taken as
  // markup.
  PatternWarningsLabel->setTextFormat(Qt::PlainText);
  PatternWarningsLabel->setStyleSheet(QStringLiteral("color: #a04000;"));
  PatternWarningsLabel->hide();
  Label3 = MakeLabel(this, "Label3", QStringLiteral("Save, Load or Delete stored Columns:"), 16, 236);
  ColumnsNameEdit = Place(new QLineEdit(this), "ColumnsNameEdit", 16, 255, 264, 21);
  ColumnsSaveButton = Place(new QPushButton(QStringLiteral("Save"), this), "ColumnsSaveButton", 286, 253, 75, 25);
  ColumnsListBox = Place(new QListView(this), "ColumnsListBox", 16, 284, 264, 56);
  ColumnsLoadButton = Place(new QPushButton(QStringLiteral("Load"), this), "ColumnsLoadButton", 286, 284, 75, 25);
  ColumnsDeleteButton = Place(new QPushButton(QStringLiteral("Delete"), this), "ColumnsDeleteButton", 286, 315, 75, 25);
  // The three buttons stay disabled until the name edit holds text; ColumnsNameEditChange enables
  // them.
  ColumnsSaveButton->setEnabled(false);
  ColumnsLoadButton->setEnabled(false);
  ColumnsDeleteButton->setEnabled(false);
  // Parented to the window so it lives as long as the list box that uses it.
  auto* listModel = new TVirtualListModel;
  listModel->setParent(this);
  // Reads names from FStoredColumnsList at call time; the model's count stays 0 until
  // UpdateColumnsListBox, so no row is asked for before FormCreate has made that list.
  listModel->OnData = [this](int index) -> rtl::String {
    if (index < 0 || index >= FStoredColumnsList->Count()) return {};
    return FStoredColumnsList->GetSettings(index).Name();  // ColumnsListBoxData
  };
  FColumnsListModel = listModel;
  ColumnsListBox->setModel(listModel);
  ColumnsListBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Uniform item sizes let the view size every row from one, without measuring each name.
  ColumnsListBox->setUniformItemSizes(true);
  MacrosesLabel = MakeLabel(this, "MacrosesLabel", QStringLiteral("RegExp Macro Tags (TagName=RegExp):"), 16, 347);
  MacroMemo = MakeMemo(this, "MacroMemo", 16, 366, 345, 190);
  Label5 = MakeLabel(this, "Label5", QStringLiteral("Rotate Lines (TagName=FilePath):"), 16, 562);
  RotateRegExpCheckBox = Place(new QCheckBox(QStringLiteral("Regular Expressions"), this), "RotateRegExpCheckBox", 240, 561, 121, 17);
  RotateMemo = MakeMemo(this, "RotateMemo", 16, 584, 345, 60);

  // Middle column.
  RowsLabel = MakeLabel(this, "RowsLabel", QStringLiteral("Rows:"), 376, 38);
  RowsEdit = Place(new QLineEdit(QStringLiteral("1000"), this), "RowsEdit", 412, 35, 68, 21);
  DelimiterLabel = MakeLabel(this, "DelimiterLabel", QStringLiteral("Delimiter:"), 376, 70);
  DelimiterEdit = Place(new QLineEdit(QStringLiteral(","), this), "DelimiterEdit", 427, 67, 37, 21);
  Label2 = MakeLabel(this, "Label2", QStringLiteral("Use ^t for TAB"), 470, 70);
  QuoteCheckBox = Place(new QCheckBox(QStringLiteral("Quoted Columns"), this), "QuoteCheckBox", 376, 100, 97, 17);
  QuoteCheckBox->setChecked(true);
  Label4 = MakeLabel(this, "Label4", QStringLiteral("Quote Char:"), 392, 123);
  QuoteEdit = Place(new QLineEdit(QStringLiteral("\""), this), "QuoteEdit", 458, 123, 41, 21);
  HeadersCheckBox = Place(new QCheckBox(QStringLiteral("Output Header"), this), "HeadersCheckBox", 376, 150, 97, 17);
  HeadersCheckBox->setChecked(true);
  // Qt's check box does not wrap its caption: the box carries no text, and a word-wrapped
  // label beside it toggles it like the caption would.
  AliasSymbolCheckBox = Place(new QCheckBox(this), "AliasSymbolCheckBox", 378, 173, 102, 44);
  AliasSymbolCheckBox->setChecked(true);
  AliasSymbolCheckBox->setAccessibleName(QStringLiteral("Don't output Columns that start with:"));
  {
    // The width of a box with no text; the caption takes the rest of the 102-pixel design width
    // after a 2-pixel gap, so a 16-pixel box leaves the caption at x 396 with width 84.
    const int box = AliasSymbolCheckBox->sizeHint().width();
    AliasSymbolCheckBox->resize(box, 44);
    auto* caption = Place(new TClickLabel(QStringLiteral("Don't output Columns that start with:"), this),
                          "AliasSymbolCheckBoxCaption", 378 + box + 2, 173, 102 - box - 2, 44);
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A click on the caption toggles the box, as a click on a check box's own text would.
    connect(caption, &TClickLabel::clicked, AliasSymbolCheckBox, &QCheckBox::toggle);
  }
  AliasSymbolComboBox = Place(new QComboBox(this), "AliasSymbolComboBox", 486, 184, 43, 21);
  // Editable, so any symbol can be typed besides the two offered; the text read is currentText.
  AliasSymbolComboBox->setEditable(true);
  AliasSymbolComboBox->addItems({QStringLiteral("@"), QStringLiteral("#")});
  AliasSymbolComboBox->setCurrentIndex(0);
  GenerateButton = Place(new QPushButton(QStringLiteral("Generate List >>"), this), "GenerateButton", 392, 236, 105, 32);
  BreakButton = Place(new QPushButton(QStringLiteral("Break"), this), "BreakButton", 503, 236, 45, 32);
  // Break, the progress bar and the counters are driven by TProgress through the adapters made in
  // FormCreate; Break and the bar start hidden.
  BreakButton->hide();
  ProgressBar1 = Place(new QProgressBar(this), "ProgressBar1", 392, 274, 156, 17);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->hide();
  ElapsedTitleLabel = MakeLabel(this, "ElapsedTitleLabel", QStringLiteral("Elapsed Time:"), 392, 297);
  // A fixed width with right alignment keeps the time's right edge in place as its digits change.
  ElapsedLabel = Place(new QLabel(QStringLiteral("0:00:00"), this), "ElapsedLabel", 498, 297, 50, 13);
  ElapsedLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ProcessedTitleLabel = MakeLabel(this, "ProcessedTitleLabel", QStringLiteral("Generated Rows:"), 392, 316);
  ProcessedLabel = Place(new QLabel(QStringLiteral("0"), this), "ProcessedLabel", 482, 316, 66, 13);
  ProcessedLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  PredefinedMacrosesCheckBox = Place(new QCheckBox(QStringLiteral("Predefined Macro Tags:"), this),
                                     "PredefinedMacrosesCheckBox", 376, 343, 134, 17);
  PredefinedMacrosesCheckBox->setChecked(true);
  // The designed widths suit a narrow face; a wider desktop font gets the room its
  // captions need.
  for (QCheckBox* box : {RotateRegExpCheckBox, QuoteCheckBox, HeadersCheckBox, PredefinedMacrosesCheckBox})
    if (box->width() < box->sizeHint().width()) box->resize(box->sizeHint().width(), box->height());
  // Read-only: FormCreate fills it with the tag templates, and its tooltip holds the pattern help.
  PMacroMemo = MakeMemo(this, "PMacroMemo", 376, 366, 193, 278);
  PMacroMemo->setReadOnly(true);

  // Right: the page control.
  auto* pages = new TPageControl(this);
  // Tabs refuse to change while PageControl1Changing says no, which is while Generate is disabled
  // during a run.
  pages->SetCanChange([this] { return PageControl1Changing(); });
  // Typed as QTabWidget so Place returns a plain tab widget pointer for PageControl1.
  PageControl1 = Place(static_cast<QTabWidget*>(pages), "PageControl1", 584, 16, 546, 628);

  // "Result List"
  ListTabSheet = new QWidget;
  ListTabSheet->setObjectName(QStringLiteral("ListTabSheet"));
  auto* listLayout = new QVBoxLayout(ListTabSheet);
  listLayout->setContentsMargins(8, 8, 8, 8);
  listLayout->setSpacing(0);
  Panel1 = new QWidget(ListTabSheet);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  // A fixed-height strip above the views that holds only the result label.
  Panel1->setFixedHeight(22);
  ResultLabel = MakeLabel(Panel1, "ResultLabel", QStringLiteral("Result list (0):"), 3, 2);
  listLayout->addWidget(Panel1);
  auto* viewsHost = new QWidget(ListTabSheet);
  auto* stack = new QStackedLayout(viewsHost);
  // StackAll keeps every view in the stack shown by the layout, so which view is seen is set by
  // hand: FormCreate hides two of them and ResultTabSetChange switches them.
  stack->setStackingMode(QStackedLayout::StackAll);
  ResultView = new TListViewEx(viewsHost);
  ResultView->setObjectName(QStringLiteral("ResultView"));
  ResultView2 = new TListViewEx(viewsHost);
  ResultView2->setObjectName(QStringLiteral("ResultView2"));
  // The text view shows each collected line whole in one header-less column that stretches to the
  // view's width.
  ResultView2->SetShowColumnHeaders(false);
  ResultView2->AddColumn(u"Line", 200);
  ResultView2->horizontalHeader()->setStretchLastSection(true);
  ProfileView = new TProfileView(viewsHost);
  ProfileView->setObjectName(QStringLiteral("ProfileView"));
  stack->addWidget(ResultView);
  stack->addWidget(ResultView2);
  stack->addWidget(ProfileView);
  listLayout->addWidget(viewsHost, 1);
  ResultTabSet = new QTabBar(ListTabSheet);
  ResultTabSet->setObjectName(QStringLiteral("ResultTabSet"));
  // Tabs under the views, drawn without a base line and only as wide as their captions.
  ResultTabSet->setShape(QTabBar::RoundedSouth);
  ResultTabSet->setDrawBase(false);
  ResultTabSet->setExpanding(false);
  ResultTabSet->addTab(QStringLiteral("List"));
  ResultTabSet->addTab(QStringLiteral("Text"));
  ResultTabSet->addTab(QStringLiteral("Profile"));
  ResultTabSet->setFixedHeight(21);
  listLayout->addWidget(ResultTabSet);
  Panel2 = new QWidget(ListTabSheet);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setFixedHeight(37);
  Button2 = Place(new QPushButton(QStringLiteral("Save to file..."), Panel2), "Button2", 0, 6, 105, 25);
  listLayout->addWidget(Panel2);
  PageControl1->addTab(ListTabSheet, QStringLiteral("Result List"));

  // "Result File": controls at their design places inside the page's 8-pixel border.
  FileTabSheet = new QWidget;
  FileTabSheet->setObjectName(QStringLiteral("FileTabSheet"));
  // The page's inner border; every control on the file page is placed relative to it.
  const int b = 8;
  Label1 = MakeLabel(FileTabSheet, "Label1", QStringLiteral("Output File:"), b + 3, b + 3);
  OutputFileEdit = Place(new QLineEdit(FileTabSheet), "OutputFileEdit", b + 3, b + 22, 514, 21);
  BrowseButton = Place(new QPushButton(QStringLiteral("Browse..."), FileTabSheet), "BrowseButton", b + 3, b + 49, 75, 25);
  Button1 = Place(new QPushButton(QStringLiteral("Explore to file"), FileTabSheet), "Button1", b + 84, b + 49, 111, 25);
  Label6 = MakeLabel(FileTabSheet, "Label6", QStringLiteral("Format:"), b + 214, b + 54);
  OutFileFormatComboBox = Place(new QComboBox(FileTabSheet), "OutFileFormatComboBox", b + 258, b + 51, 119, 21);
  OutFileFormatComboBox->addItems({QStringLiteral("UTF-8 without BOM"), QStringLiteral("UTF-8")});
  Label7 = MakeLabel(FileTabSheet, "Label7", QStringLiteral("Line Endings:"), b + 214, b + 81);
  OutFileEndingsComboBox = Place(new QComboBox(FileTabSheet), "OutFileEndingsComboBox", b + 283, b + 78, 94, 21);
  OutFileEndingsComboBox->addItems({QStringLiteral("Windows"), QStringLiteral("Unix")});
  OutFileRowsLabel = MakeLabel(FileTabSheet, "OutFileRowsLabel", QStringLiteral("Rows as:"), b + 214, b + 108);
  OutFileRowsComboBox = Place(new QComboBox(FileTabSheet), "OutFileRowsComboBox", b + 283, b + 105, 94, 21);
  // Item order follows TFileRows.
  OutFileRowsComboBox->addItems({QStringLiteral("Delimited"), QStringLiteral("JSON Lines")});
  ViewOutputFileButton = Place(new QPushButton(QStringLiteral("View Output File..."), FileTabSheet),
                               "ViewOutputFileButton", b + 400, b + 49, 119, 25);
  FileCompletedLabel = MakeLabel(FileTabSheet, "FileCompletedLabel", QStringLiteral("Completed."), b + 3, b + 80);
  FileCompletedLabel->hide();
  FileWaitLabel = MakeLabel(FileTabSheet, "FileWaitLabel", QStringLiteral("Generating..."), b + 3, b + 80);
  FileWaitLabel->hide();
  PageControl1->addTab(FileTabSheet, QStringLiteral("Result File"));
  // The page's client size at the design size of the page control.
  FFileAnchors = new TAnchors(FileTabSheet, QSize(538, 600));
  // Only the file name edit follows the page: it widens and narrows with it while the other
  // file-page controls keep their places.
  FFileAnchors->Add(OutputFileEdit, akLeft | akTop | akRight);

  // "SQL Insert"
  SQLTabSheet = new QWidget;
  SQLTabSheet->setObjectName(QStringLiteral("SQLTabSheet"));
  auto* sqlLayout = new QVBoxLayout(SQLTabSheet);
  sqlLayout->setContentsMargins(8, 8, 8, 8);
  sqlLayout->setSpacing(0);
  Panel4 = new QWidget(SQLTabSheet);
  Panel4->setObjectName(QStringLiteral("Panel4"));
  Panel4->setFixedHeight(105);
  Label9 = MakeLabel(Panel4, "Label9", QStringLiteral("Table Name:"), 0, 3);
  SQLTableNameEdit = Place(new QLineEdit(Panel4), "SQLTableNameEdit", 66, 0, 121, 21);
  SQLEscapeNamesCheckBox = Place(new QCheckBox(QStringLiteral("Escape Table and Column Names"), Panel4),
                                 "SQLEscapeNamesCheckBox", 1, 27, 185, 17);
  // Widened to its size hint when the desktop font needs more than the designed 185 pixels.
  SQLEscapeNamesCheckBox->resize(std::max(185, SQLEscapeNamesCheckBox->sizeHint().width()), 17);
  Label11 = MakeLabel(Panel4, "Label11", QStringLiteral("using"), 21, 53);
  SQLQuotesComboBox = Place(new QComboBox(Panel4), "SQLQuotesComboBox", 52, 50, 105, 21);
  SQLQuotesComboBox->addItems({QStringLiteral("Double Quotes"), QStringLiteral("Backticks"),
                               QStringLiteral("Square Brackets")});
  SQLCreateTableCheckBox = Place(new QCheckBox(QStringLiteral("CREATE TABLE when missing"), Panel4),
                                 "SQLCreateTableCheckBox", 230, 2, 200, 17);
  SQLTransactionCheckBox = Place(new QCheckBox(QStringLiteral("One transaction (BEGIN ... COMMIT)"), Panel4),
                                 "SQLTransactionCheckBox", 230, 27, 220, 17);
  for (QCheckBox* box : {SQLCreateTableCheckBox, SQLTransactionCheckBox})
    if (box->width() < box->sizeHint().width()) box->resize(box->sizeHint().width(), box->height());
  SQLBatchRowsLabel = MakeLabel(Panel4, "SQLBatchRowsLabel", QStringLiteral("Rows per INSERT:"), 231, 53);
  SQLBatchRowsSpinBox = Place(new QSpinBox(Panel4), "SQLBatchRowsSpinBox", 330, 50, 80, 21);
  // WriteInputs clamps a loaded batch size to this same range.
  SQLBatchRowsSpinBox->setRange(1, 1000000);
  SQLBatchRowsSpinBox->setValue(1);
  Label8 = MakeLabel(Panel4, "Label8", QStringLiteral("SQL Insert Statements:"), 3, 86);
  SQLCompletedLabel = MakeLabel(Panel4, "SQLCompletedLabel", QStringLiteral("Completed."), 122, 86);
  SQLCompletedLabel->hide();
  SQLWaitLabel = MakeLabel(Panel4, "SQLWaitLabel", QStringLiteral("Generating..."), 122, 86);
  SQLWaitLabel->hide();
  // With a font wider than the designed one the caption would run into the result.
  for (QLabel* label : {SQLCompletedLabel, SQLWaitLabel})
    label->move(std::max(label->x(), Label8->x() + Label8->sizeHint().width() + 6), label->y());
  sqlLayout->addWidget(Panel4);
  // A read-only memo that GenerateButtonClick fills with the collected SQL statements after a run.
  SQLMemo = new QPlainTextEdit(SQLTabSheet);
  SQLMemo->setObjectName(QStringLiteral("SQLMemo"));
  SQLMemo->setReadOnly(true);
  SQLMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  SQLMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SQLMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  sqlLayout->addWidget(SQLMemo, 1);
  Panel3 = new QWidget(SQLTabSheet);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  Panel3->setFixedHeight(37);
  Button3 = Place(new QPushButton(QStringLiteral("Save to file..."), Panel3), "Button3", 0, 6, 105, 25);
  sqlLayout->addWidget(Panel3);
  PageControl1->addTab(SQLTabSheet, QStringLiteral("SQL Insert"));
  // The list page until LoadSettings restores the saved page.
  PageControl1->setCurrentIndex(pgList);

  // Bottom.
  CopyrightLabel = MakeLabel(this, "CopyrightLabel", QStringLiteral("Copyright"), 16, 650);
  // A label styled as a link; clicking it opens the product site through LinkLabelClick.
  LinkLabel = Place(new TClickLabel(QStringLiteral("Quorvane on the web"), this), "LinkLabel", 16, 669);
  LinkLabel->setCursor(Qt::PointingHandCursor);
  LinkLabel->setAlignment(Qt::AlignCenter);
  LinkLabel->setStyleSheet(QStringLiteral("color: blue;"));
  EditionLabel = MakeLabel(this, "EditionLabel", QStringLiteral("Edition"), 16, 688);
  CloseButton = Place(new QPushButton(QStringLiteral("Close"), this), "CloseButton", 1049, 666, 81, 32);

  // One menu serves both result views; FPopupSource records which view opened it so Copy1Click
  // knows what to copy.
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  QAction* copy1 = PopupMenu1->addAction(QStringLiteral("&Copy"));
  copy1->setObjectName(QStringLiteral("Copy1"));
  connect(copy1, &QAction::triggered, this, [this] { Copy1Click(); });

  // Run after every control exists and the font is set, so each caption is narrowed against its
  // box's final position.
  FitLabelBefore(RowsLabel, RowsEdit);
  FitLabelBefore(DelimiterLabel, DelimiterEdit);
  FitLabelBefore(Label4, QuoteEdit);
  FitLabelBefore(Label6, OutFileFormatComboBox);
  FitLabelBefore(Label7, OutFileEndingsComboBox);
  FitLabelBefore(Label9, SQLTableNameEdit);
  FitLabelBefore(Label11, SQLQuotesComboBox);
  FitLabelBefore(OutFileRowsLabel, OutFileRowsComboBox);
  FitLabelBefore(SQLBatchRowsLabel, SQLBatchRowsSpinBox);

  // Controls not added here keep their top-left design position and size when the window is
  // resized.
  FAnchors = new TAnchors(this, QSize(kDesignWidth, kDesignHeight));
  FAnchors->Add(MacroMemo, akLeft | akTop | akBottom);
  FAnchors->Add(Label5, akLeft | akBottom);
  FAnchors->Add(RotateRegExpCheckBox, akLeft | akBottom);
  FAnchors->Add(RotateMemo, akLeft | akBottom);
  FAnchors->Add(PMacroMemo, akLeft | akTop | akBottom);
  // The page control stretches on all four sides, taking whatever the window gains.
  FAnchors->Add(PageControl1, akLeft | akTop | akRight | akBottom);
  FAnchors->Add(CopyrightLabel, akLeft | akBottom);
  FAnchors->Add(LinkLabel, akLeft | akBottom);
  FAnchors->Add(EditionLabel, akLeft | akBottom);
  FAnchors->Add(CloseButton, akRight | akBottom);

  // Wiring.
  connect(GenerateButton, &QPushButton::clicked, this, [this] { GenerateButtonClick(); });
  connect(CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });
  connect(LinkLabel, &TClickLabel::clicked, this, [this] { LinkLabelClick(); });
  // Page changes retitle the Generate button.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
  connect(ResultTabSet, &QTabBar::currentChanged, this, [this](int tab) { ResultTabSetChange(tab); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(BrowseButton, &QPushButton::clicked, this, [this] { BrowseButtonClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(ViewOutputFileButton, &QPushButton::clicked, this, [this] { ViewOutputFileButtonClick(); });
  connect(ColumnsNameEdit, &QLineEdit::textChanged, this, [this] { ColumnsNameEditChange(); });
  connect(ColumnsListBox, &QListView::clicked, this, [this] { ColumnsListBoxClick(); });
  connect(ColumnsSaveButton, &QPushButton::clicked, this, [this] { ColumnsSaveButtonClick(); });
  connect(ColumnsLoadButton, &QPushButton::clicked, this, [this] { ColumnsLoadButtonClick(); });
  connect(ColumnsDeleteButton, &QPushButton::clicked, this, [this] { ColumnsDeleteButtonClick(); });

  // The pattern check runs a moment after the last change of an input it reads.
  FPatternCheckTimer = new QTimer(this);
  // Single-shot and restarted by every change, so a burst of typing gives a single check 400 ms
  // after the last keystroke.
  FPatternCheckTimer->setSingleShot(true);
  FPatternCheckTimer->setInterval(kPatternCheckDelayMs);
  connect(FPatternCheckTimer, &QTimer::timeout, this, [this] { UpdatePatternWarnings(); });
  // Restarting a running timer starts the 400 ms over, which postpones the check.
  auto recheck = [this] { FPatternCheckTimer->start(); };
  for (QPlainTextEdit* memo : {RegExpMemo, MacroMemo, RotateMemo})
    connect(memo, &QPlainTextEdit::textChanged, this, recheck);
  for (QCheckBox* box : {RotateRegExpCheckBox, PredefinedMacrosesCheckBox})
    connect(box, &QCheckBox::toggled, this, recheck);
  connect(DelimiterEdit, &QLineEdit::textChanged, this, recheck);
  // The output mode is one of the inputs, so a page change also rechecks.
  connect(PageControl1, &QTabWidget::currentChanged, this, recheck);

  // Both preview views: header clicks are off, a right click opens the Copy menu, and Ctrl+C
  // copies the selected rows.
  for (TListViewEx* view : {ResultView, ResultView2}) {
    view->SetColumnClick(false);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
      FPopupSource = view;
      // The position arrives in the viewport's coordinates, so the viewport maps it to the screen.
      PopupMenu1->exec(view->viewport()->mapToGlobal(pos));
    });
    view->OnChange = [this](TListViewEx& sender, int item) { ListViewChange(sender, item); };
    view->OnKeyDown = [this](TListViewEx& sender, int& key, Qt::KeyboardModifiers shift) {
      // Ctrl+C copies through the same path as the menu's Copy command.
      if (key == Qt::Key_C && (shift & Qt::ControlModifier)) CopySelectedRows(sender);
    };
  }
  // The views hold only row counts; these callbacks build each visible row's text when it is
  // drawn.
  ResultView->OnData = [this](TListViewEx&, TListItem& item) { ResultViewData(item); };
  ResultView2->OnData = [this](TListViewEx&, TListItem& item) { ResultView2Data(item); };
}

void TQuorvaneMainForm::FormCreate() {
  FQuorvane = std::make_unique<TQuorvane>();
  FPreviewHeader = false;
  FCSVParser = std::make_unique<TCSVParser>(500);
  FCompleteEvent = std::make_unique<TMsgEvent>();
  // While a run waits for its worker, the window keeps handling its events.
  FCompleteEvent->SetMessagePump([] { QCoreApplication::processEvents(); });
  FStoredColumnsList = std::make_unique<TStoredSettingsList>();
  FProgressHost = std::make_unique<TQtProgressHost>(this);
  FProgress = std::make_unique<TProgress>(FProgressHost.get());
  // Built from the window's font, the same one the result views show, so measured widths fit their
  // text.
  FWidthMeter = std::make_unique<TTextWidthMeter>(font());

  // The predefined tags, then the value tags and a %%LIST%% line per built-in list.
  QStringList templates;
  // Every predefined template from pmiColumn through pmiFormatDT inclusive, one per line.
  for (int i = pmiColumn; i <= pmiFormatDT; ++i) templates += QS(PMacrosTemplates[i]);
  for (rtl::StringView t : kValueTagTemplates) templates += QS(t);
  // Each built-in list appears as a line of the form %%LIST:name%%.
  for (rtl::StringView name : kBuiltinListNames) templates += QS(u"%%LIST:" + rtl::String(name) + u"%%");
  PMacroMemo->setPlainText(templates.join(QLatin1Char('\n')));
  PMacroMemo->setToolTip(QS(PatternHelpText()));

  setWindowTitle(QStringLiteral("Quorvane ") + QLatin1String(kQuorvaneVersion) +
                 QStringLiteral(" [x64]"));
  EditionLabel->setText(QS(FormatEdition()));
  EditionLabel->adjustSize();
  CopyrightLabel->setText(QS(FormatCopyright(2013)));
  CopyrightLabel->adjustSize();

  // Only the list view shows at start, matching the first tab of ResultTabSet.
  ResultView->show();
  ResultView2->hide();
  ProfileView->hide();

  // The adapters wrap the Qt widgets for TProgress, which keeps pointers to them; this is why
  // FormDestroy resets FProgress before the adapters go.
  FProgressBarAdapter = std::make_unique<TQtProgressBar>(ProgressBar1);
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
  // The progress bar and Break button start hidden.
  FProgress->SetFlags(pfPBHidden | pfBBHidden);
  FProgress->SetUpdatePeriod(1000);
  FProgress->UpdateTimer().SetEnabled(true);

  // If loading throws, the error is shown and the rest is skipped: the button caption and the
  // pattern warnings keep their initial state, and the widgets keep their CreateControls values
  // unless WriteInputs has already run.
  try {
    LoadSettings();
  } catch (const std::exception& e) {
    ShowError(rtl::ErrorText(e));
    return;
  }
  // Sets the Generate caption for the page the loaded settings chose.
  PageControl1Change();
  UpdatePatternWarnings();
}

// Runs when the timer fires and from FormCreate; stopping the timer first keeps a pending check
// from running again right after a direct call.
void TQuorvaneMainForm::UpdatePatternWarnings() {
  FPatternCheckTimer->stop();
  // The check sees exactly what a run would be given.
  const std::vector<TPatternWarning> warnings = CheckGenerateInputs(ReadInputs());
  if (warnings.empty()) {
    PatternWarningsLabel->hide();
    PatternWarningsLabel->clear();
    PatternWarningsLabel->setToolTip(QString());
    // With no warnings the memo gets back its full designed height.
    RegExpMemo->resize(RegExpMemo->width(), kRegExpMemoHeight);
    return;
  }
  QStringList all;
  for (const TPatternWarning& w : warnings) all += QS(w.Text());
  // The label shows the first warning only; with three warnings it reads "3 warnings (all in the
  // tooltip). " followed by that first one.
  QString text = all.first();
  if (all.size() > 1)
    text = QStringLiteral("%1 warnings (all in the tooltip). ").arg(all.size()) + text;
  PatternWarningsLabel->setText(text);
  PatternWarningsLabel->setToolTip(all.join(QLatin1Char('\n')));
  // The memo gives up the strip the label now covers.
  RegExpMemo->resize(RegExpMemo->width(), kRegExpMemoHeight - kWarningsHeight);
  PatternWarningsLabel->show();
}

void TQuorvaneMainForm::FormDestroy() {
  // A failed save is reported, but destruction goes on.
  try {
    SaveSettings();
  } catch (const std::exception& e) {
    ShowError(rtl::ErrorText(e));
  }
  // The progress object references the adapters; it goes first.
  FProgress.reset();
}

void TQuorvaneMainForm::ShowError(const rtl::String& AMessage) {
  // A modal critical box whose message is always shown as plain text.
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Quorvane"), QS(AMessage),
                  QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

// --- Inputs and settings --------------------------------------------------------------------

TGenerateInputs TQuorvaneMainForm::ReadInputs() const {
  // Every control is read into one value: memos as string lists, combo boxes as item indexes, and
  // the output mode as the page index.
  TGenerateInputs in;
  in.Columns = MemoLines(RegExpMemo);
  in.Macroses = MemoLines(MacroMemo);
  in.Rotates = MemoLines(RotateMemo);
  in.RotateRegExp = RotateRegExpCheckBox->isChecked();
  in.Rows = RS(RowsEdit->text());
  in.Delimiter = RS(DelimiterEdit->text());
  in.QuoteValues = QuoteCheckBox->isChecked();
  in.QuoteChar = RS(QuoteEdit->text());
  in.WriteHeader = HeadersCheckBox->isChecked();
  in.UseAliasSymbol = AliasSymbolCheckBox->isChecked();
  in.AliasSymbol = RS(AliasSymbolComboBox->currentText());
  in.PredefinedMacroses = PredefinedMacrosesCheckBox->isChecked();
  in.Mode = PageControl1->currentIndex();
  in.OutputFile = RS(OutputFileEdit->text());
  in.OutFileFormat = OutFileFormatComboBox->currentIndex();
  in.OutFileEndings = OutFileEndingsComboBox->currentIndex();
  in.SQLTableName = RS(SQLTableNameEdit->text());
  in.SQLEscapeNames = SQLEscapeNamesCheckBox->isChecked();
  in.SQLQuotes = SQLQuotesComboBox->currentIndex();
  // Index 1 is JSON Lines and any other index is delimited, matching the item order in
  // CreateControls.
  in.FileRows = OutFileRowsComboBox->currentIndex() == 1 ? TFileRows::JSONLines : TFileRows::Delimited;
  in.SQLCreateTable = SQLCreateTableCheckBox->isChecked();
  in.SQLBatchRows = SQLBatchRowsSpinBox->value();
  in.SQLTransaction = SQLTransactionCheckBox->isChecked();
  return in;
}

// The reverse of ReadInputs; each memo and edit change here also fires its textChanged, which
// restarts the pattern check timer.
void TQuorvaneMainForm::WriteInputs(const TGenerateInputs& in) {
  SetMemoLines(RegExpMemo, in.Columns);
  SetMemoLines(MacroMemo, in.Macroses);
  SetMemoLines(RotateMemo, in.Rotates);
  RotateRegExpCheckBox->setChecked(in.RotateRegExp);
  RowsEdit->setText(QS(in.Rows));
  DelimiterEdit->setText(QS(in.Delimiter));
  QuoteCheckBox->setChecked(in.QuoteValues);
  QuoteEdit->setText(QS(in.QuoteChar));
  HeadersCheckBox->setChecked(in.WriteHeader);
  AliasSymbolCheckBox->setChecked(in.UseAliasSymbol);
  AliasSymbolComboBox->setEditText(QS(in.AliasSymbol));
  PredefinedMacrosesCheckBox->setChecked(in.PredefinedMacroses);
  // A saved page outside the page range falls back to the list page.
  PageControl1->setCurrentIndex(in.Mode >= 0 && in.Mode < PageCount ? in.Mode : pgList);
  OutputFileEdit->setText(QS(in.OutputFile));
  OutFileFormatComboBox->setCurrentIndex(in.OutFileFormat);
  OutFileEndingsComboBox->setCurrentIndex(in.OutFileEndings);
  SQLTableNameEdit->setText(QS(in.SQLTableName));
  SQLEscapeNamesCheckBox->setChecked(in.SQLEscapeNames);
  // A quote style is applied only when it names an existing item; otherwise the current one stays.
  if (in.SQLQuotes >= 0 && in.SQLQuotes < SQLQuotesComboBox->count())
    SQLQuotesComboBox->setCurrentIndex(in.SQLQuotes);
  OutFileRowsComboBox->setCurrentIndex(in.FileRows == TFileRows::JSONLines ? 1 : 0);
  SQLCreateTableCheckBox->setChecked(in.SQLCreateTable);
  // The batch size is clamped into the spin box range before narrowing to int, so 0 becomes 1 and
  // 5,000,000 becomes 1,000,000.
  SQLBatchRowsSpinBox->setValue(static_cast<int>(
      std::clamp<int64_t>(in.SQLBatchRows, SQLBatchRowsSpinBox->minimum(), SQLBatchRowsSpinBox->maximum())));
  SQLTransactionCheckBox->setChecked(in.SQLTransaction);
}

void TQuorvaneMainForm::LoadSettings() {
  // Starts from the current widget values, so whatever the loader leaves untouched is written back
  // unchanged.
  TGenerateInputs in = ReadInputs();
  ::LoadSettings(GetSettingsFileName(true), in, *FStoredColumnsList);
  WriteInputs(in);
  // Shows the stored column sets read from the file.
  UpdateColumnsListBox();
}

// Saves what the widgets hold now together with the stored column sets.
void TQuorvaneMainForm::SaveSettings() {
  ::SaveSettings(GetSettingsFileName(false), ReadInputs(), *FStoredColumnsList);
}

// --- Generate -----------------------------------------------------------------------------

bool TQuorvaneMainForm::IsRunning() const { return FRun != nullptr; }

void TQuorvaneMainForm::GenerateButtonClick() {
  // Events pumped while a run waits can deliver another click; a run in progress or a disabled
  // button makes it return.
  if (FRun || !GenerateButton->isEnabled()) return;
  try {
    // Settings are saved before every run; if saving fails, nothing is generated.
    SaveSettings();
  } catch (const std::exception& e) {
    ShowError(rtl::ErrorText(e));
    return;
  }
  TGenerateMode mode;
  // A page that maps to no mode does nothing.
  if (!TGenerateRun::ModeFromPage(PageControl1->currentIndex(), mode)) return;

  switch (mode) {
    case gmFile:
      FileCompletedLabel->hide();
      FileWaitLabel->show();
      break;
    case gmList:
      // A list run starts from an empty preview and records whether this run's first line is a
      // header.
      ClearPreview();
      FPreviewHeader = HeadersCheckBox->isChecked();
      break;
    case gmSQL:
      SQLMemo->clear();
      SQLCompletedLabel->hide();
      SQLWaitLabel->show();
      break;
  }
  // Lets the cleared views and the wait label paint before the run starts.
  QCoreApplication::processEvents();

  // A disabled Generate button also locks the pages through PageControl1Changing.
  GenerateButton->setEnabled(false);
  const TGenerateInputs inputs = ReadInputs();
  FRun = std::make_unique<TGenerateRun>(*FQuorvane, *FProgress, *FCompleteEvent);
  // A list run counts its rows into the profile view as it writes them (on its worker).
  if (mode == gmList) FRun->SetProfile(&ProfileView->Profile(), true);
  bool started = false;
  try {
    if (FRun->Prepare(inputs, mode)) {
      // The header line is measured before the run, so its values become the column names.
      if (mode == gmList) MeasurePreviewLine(FRun->HeaderLine());
      FRun->Start();
      started = true;
      // The wait keeps the event loop running, so Break and repaints work until the worker ends.
      FRun->Wait([] { QCoreApplication::processEvents(); });
    }
  } catch (const std::exception& e) {
    // Anything Prepare does not report itself: the worker is not running then, or has
    // ended (Finish waits for it).
    FRun->Finish();
    // The run is dropped and the window returned to idle before the error shows, so the message
    // box cannot find a run still marked as going.
    FRun.reset();
    FileWaitLabel->hide();
    SQLWaitLabel->hide();
    GenerateButton->setEnabled(true);
    ShowError(rtl::ErrorText(e));
    // Observers hear of the end of a run even when it failed to start.
    emit RunFinished();
    return;
  }
  // Finish ends the run and reports how it went, whether it completed, was refused, broken or
  // failed.
  const TRunOutcome outcome = FRun->Finish();
  const bool completed = outcome.Status == TRunStatus::rsCompleted;

  if (started) {
    if (mode == gmList) {
      // The run's collected lines are swapped in instead of copied, leaving the run holding the
      // old preview lines.
      FPreviewLines.Swap(FRun->CollectedLines());
      MeasureCollectedLines(FRun->HeaderWritten() ? 1 : 0);
      ProfileView->ShowProfile();
    } else if (mode == gmSQL) {
      // SQL output goes to the memo as lines joined by newlines.
      SetMemoLines(SQLMemo, FRun->CollectedLines());
    }
  }
  // Released before the labels update, so IsRunning is false from here on.
  FRun.reset();
  GenerateButton->setEnabled(true);

  if (started) {
    switch (mode) {
      // The completion text shows only for a completed run; a broken or failed one just hides the
      // wait label.
      case gmFile:
        FileWaitLabel->hide();
        if (completed) {
          FileCompletedLabel->setText(QS(outcome.CompletionText));
          FileCompletedLabel->adjustSize();
          FileCompletedLabel->show();
        }
        break;
      case gmList:
        ShowPreview();
        break;
      case gmSQL:
        SQLWaitLabel->hide();
        if (completed) {
          SQLCompletedLabel->setText(QS(outcome.CompletionText));
          SQLCompletedLabel->adjustSize();
          SQLCompletedLabel->show();
        }
        break;
    }
  } else {
    // Prepare declined to start, so only the wait labels need hiding.
    FileWaitLabel->hide();
    SQLWaitLabel->hide();
  }

  // A refused run gets a warning; any other unfinished run gets an error that also says what
  // became of the output when the worker had started.
  if (outcome.Status == TRunStatus::rsRefused) {
    Warning(kGenerateCaption, outcome.Message);
  } else if (!completed) {
    rtl::String message = outcome.Message;
    // For example, after a failure at row 250 the message ends with how many rows had already been
    // written.
    if (started && outcome.OldFileKept)
      message += u"\n\nNo rows were written; the output file is as it was.";
    else if (started)
      message += rtl::Format(u"\n\n%d rows were written before the error.", {outcome.Rows});
    ShowError(message);
  }
  emit RunFinished();
  // A close asked for during the run happens now, posted to run after this handler returns, when
  // closeEvent no longer sees a run.
  if (FCloseRequested) QTimer::singleShot(0, this, [this] { close(); });
}

void TQuorvaneMainForm::closeEvent(QCloseEvent* event) {
  // While a run is going, closing only asks it to stop; the close is repeated from
  // GenerateButtonClick once the run ends.
  if (FRun) {
    // Stop the run after its current row; the window closes once the run has finished.
    FCloseRequested = true;
    // Break is asked for only once, even if the window is closed again while it waits.
    if (!FProgress->Terminated()) FProgress->BreakClick();
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void TQuorvaneMainForm::CloseButtonClick() { close(); }

void TQuorvaneMainForm::LinkLabelClick() {
  // Site address and page path are joined into one link.
  QDesktopServices::openUrl(QUrl(QString::fromLatin1(kProductSite) + QString::fromLatin1(kProductPagePath)));
}

// --- Result views -----------------------------------------------------------------------

void TQuorvaneMainForm::ClearPreview() {
  // Empties all three views, the stored lines, the column names and widths and the status text,
  // then refreshes the label count.
  ResultView->SetItemsCount(0);
  ResultView->ClearColumns();
  ResultView2->SetItemsCount(0);
  ProfileView->Clear();
  FPreviewLines.Clear();
  FPreviewColumnNames.Clear();
  FPreviewColumnWidths.Clear();
  FCSVParser->Clear(true);
  FPreviewStatus.clear();
  ListMemoChange();
}

// Splits one line into cells; a line with more cells than names so far supplies the missing names
// from its own values, and each new column starts 50 pixels wide.
void TQuorvaneMainForm::MeasurePreviewLine(const rtl::String& Line) {
  FCSVParser->ParseLine(Line, true);
  const int columns = FCSVParser->ColumnCount();
  while (FPreviewColumnNames.Count() < columns) {
    FPreviewColumnNames.Add(FCSVParser->GetColumnValue(FPreviewColumnNames.Count()));
    FPreviewColumnWidths.Add(kMinColumnWidth);
  }
  for (int j = 0; j < columns; ++j) {
    const int stored = FPreviewColumnWidths.GetValue(j);
    if (stored >= kMaxColumnWidth) continue;  // nothing can widen it further
    // The meter only needs to say whether the text is wider than the current room; with a stored
    // width of 50, a cell 120 pixels wide gives 136.
    int w = FWidthMeter->WidthIfAbove(FCSVParser->ColumnView(j), stored - kTextPadding) + kTextPadding;
    // No column grows past 300 pixels, however long its values.
    if (w > kMaxColumnWidth) w = kMaxColumnWidth;
    if (stored < w) FPreviewColumnWidths.SetValue(j, w);
  }
}

// Done on the window's thread after the worker has ended, so the parser is shared with no locking.
void TQuorvaneMainForm::MeasureCollectedLines(int AFirst) {
  // Runs on the window's thread after the worker has ended; the window keeps repainting
  // every tenth of a second (input waits until the run is finished).
  QElapsedTimer sinceRepaint;
  sinceRepaint.start();
  const int count = FPreviewLines.Count();
  for (int i = AFirst; i < count; ++i) {
    MeasurePreviewLine(FPreviewLines[i]);
    // The clock is read only every 4096 lines (at 0, 4096, 8192 and so on), so the check costs
    // little per line.
    if ((i & 4095) == 0 && sinceRepaint.elapsed() >= 100) {
      // Repaints only; user input is held back so no click can start or change anything while the
      // lines are measured.
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      sinceRepaint.restart();
    }
  }
}

void TQuorvaneMainForm::ShowPreview() {
  // A row-number column first, then one column per measured name with its measured width.
  ResultView->AddColumn(u"#", kMinColumnWidth);
  ResultView->AddColumns(FPreviewColumnNames, &FPreviewColumnWidths);
  // The header line is not a data row, so the table shows one row fewer than the lines stored when
  // a header was written.
  ResultView->SetItemsCount(FPreviewHeader ? FPreviewLines.Count() - 1 : FPreviewLines.Count());
  // The text view shows every stored line, header included.
  ResultView2->SetItemsCount(FPreviewLines.Count());
  ResultView->InvalidateData();
  ResultView2->InvalidateData();
  ListMemoChange();
}

// With no columns the preview has no data, and each row shows the status text instead.
void TQuorvaneMainForm::ResultViewData(TListItem& Item) {
  if (FPreviewColumnNames.Count() == 0) {
    Item.Caption = FPreviewStatus;
    return;
  }
  const int line = Item.Index + (FPreviewHeader ? 1 : 0);
  if (line >= FPreviewLines.Count()) {
    Item.Caption = u"...";
    return;
  }
  // Rows are numbered from 1 in the first column.
  Item.Caption = rtl::IntToStr(Item.Index + 1);
  // The line is parsed again for each row drawn, so only the visible rows cost parsing and no
  // cells are kept.
  FCSVParser->ParseLine(FPreviewLines[line], false);
  for (int j = 0; j < FCSVParser->ColumnCount(); ++j)
    Item.SubItems.push_back(FCSVParser->GetColumnValue(j));
}

void TQuorvaneMainForm::ResultView2Data(TListItem& Item) {
  if (FPreviewColumnNames.Count() == 0) {
    Item.Caption = FPreviewStatus;
    return;
  }
  if (Item.Index >= FPreviewLines.Count())
    Item.Caption = u"...";
  else
    Item.Caption = FPreviewLines[Item.Index];
}

// Copies each selected row's raw line as collected, not its separate cells, with the same header
// offset as ResultViewData.
void TQuorvaneMainForm::GetSelectedListLines(rtl::TStringList& List) {
  for (int index : ResultView->SelectedIndexes()) {
    if (FPreviewColumnNames.Count() == 0) {
      List.Add(FPreviewStatus);
      continue;
    }
    const int line = index + (FPreviewHeader ? 1 : 0);
    List.Add(line < FPreviewLines.Count() ? FPreviewLines[line] : rtl::String(u"..."));
  }
}

// Text view rows map straight to stored lines, header included.
void TQuorvaneMainForm::GetSelectedTextLines(rtl::TStringList& List) {
  for (int index : ResultView2->SelectedIndexes()) {
    if (FPreviewColumnNames.Count() == 0) {
      List.Add(FPreviewStatus);
      continue;
    }
    List.Add(index < FPreviewLines.Count() ? FPreviewLines[index] : rtl::String(u"..."));
  }
}

void TQuorvaneMainForm::Copy1Click() {
  rtl::TStringList lines;
  // Only the two preview views can be copied from; any other source does nothing.
  if (FPopupSource == ResultView)
    GetSelectedListLines(lines);
  else if (FPopupSource == ResultView2)
    GetSelectedTextLines(lines);
  else
    return;
  // The lines are joined into one text and placed on the system clipboard.
  QGuiApplication::clipboard()->setText(QS(lines.Text()));
}

// Used by Ctrl+C, which copies from the view that has focus without opening the menu.
void TQuorvaneMainForm::CopySelectedRows(TListViewEx& AView) {
  FPopupSource = &AView;
  Copy1Click();
}

void TQuorvaneMainForm::ResultTabSetChange(int NewTab) {
  // Tab 1 shows the text view and tab 2 the profile; any other index shows the list.
  ResultView->setVisible(NewTab != 1 && NewTab != 2);
  ResultView2->setVisible(NewTab == 1);
  ProfileView->setVisible(NewTab == 2);
}

void TQuorvaneMainForm::ListMemoChange() {
  // The count includes a header line when one was written.
  ResultLabel->setText(QStringLiteral("Result list (%1):").arg(FPreviewLines.Count()));
  ResultLabel->adjustSize();
}

// Returns true only when a file was chosen and the save callback finished without throwing; an
// exception is shown as an error.
bool TQuorvaneMainForm::SaveLinesDialog(const std::function<void(const rtl::String&)>& ASave,
                                        bool ASql) {
  QFileDialog dialog(this);
  dialog.setObjectName(ASql ? QStringLiteral("SaveDialog2") : QStringLiteral("SaveDialog1"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The default suffix is added when the typed name has none.
  dialog.setDefaultSuffix(ASql ? QStringLiteral("sql") : QStringLiteral("csv"));
  dialog.setNameFilters(ASql ? QStringList{QStringLiteral("SQL files (*.sql)"),
                                           QStringLiteral("Text files (*.txt)"),
                                           QStringLiteral("All files (*)")}
                             : QStringList{QStringLiteral("CSV files (*.csv)"),
                                           QStringLiteral("Text files (*.txt)"),
                                           QStringLiteral("All files (*)")});
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  try {
    ASave(RS(dialog.selectedFiles().first()));
  } catch (const std::exception& e) {
    ShowError(rtl::ErrorText(e));
    return false;
  }
  return true;
}

void TQuorvaneMainForm::Button2Click() {
  // Writes every stored preview line, a header line included.
  SaveLinesDialog([this](const rtl::String& file) { FPreviewLines.SaveToFile(file); }, false);
}

void TQuorvaneMainForm::Button3Click() {
  // The memo's lines are taken before the modal dialog opens; the callback holds them by
  // reference, which stays valid because the dialog finishes inside this call.
  const rtl::TStringList lines = MemoLines(SQLMemo);
  SaveLinesDialog([&lines](const rtl::String& file) { lines.SaveToFile(file); }, true);
}

void TQuorvaneMainForm::PageControl1Change() {
  // The file page says "Generate File"; the list and SQL pages both say "Generate List".
  GenerateButton->setText(PageControl1->currentWidget() == FileTabSheet
                              ? QStringLiteral("Generate File >>")
                              : QStringLiteral("Generate List >>"));
}

// Page changes are allowed only while Generate is enabled, which is false during a run.
bool TQuorvaneMainForm::PageControl1Changing() { return GenerateButton->isEnabled(); }

void TQuorvaneMainForm::BrowseButtonClick() {
  QFileDialog dialog(this);
  dialog.setObjectName(QStringLiteral("SaveDialog1"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("csv"));
  dialog.setNameFilters({QStringLiteral("CSV files (*.csv)"), QStringLiteral("Text files (*.txt)"),
                         QStringLiteral("All files (*)")});
  // Starts the dialog on the current output name when there is one.
  if (!OutputFileEdit->text().isEmpty()) dialog.selectFile(OutputFileEdit->text());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  OutputFileEdit->setText(dialog.selectedFiles().first());
}

void TQuorvaneMainForm::Button1Click() {
  const QString name = OutputFileEdit->text();
  // An empty output name does nothing.
  if (name.isEmpty()) return;
  const QFileInfo info(name);
  const QUrl file = QUrl::fromLocalFile(info.absoluteFilePath());
  const QUrl folder = QUrl::fromLocalFile(info.absolutePath());
  // Ask the desktop's file manager to show the file selected; the name travels as a URL
  // argument, never through a command line. Without a file manager service, open the folder.
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  // ShowItems takes a list of file URLs and a startup id, which is left empty here.
  call << QStringList{file.toString()} << QString();
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    QDesktopServices::openUrl(folder);
    return;
  }
  // Asynchronous with a 3000 ms timeout, so the window never blocks on the file manager; an error,
  // including a timeout, opens the folder instead.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [folder](QDBusPendingCallWatcher* w) {
    if (w->isError()) QDesktopServices::openUrl(folder);
    // The watcher deletes itself once it has reported.
    w->deleteLater();
  });
}

void TQuorvaneMainForm::ViewOutputFileButtonClick() {
  // Without a viewer the button does nothing.
  if (!FViewer) return;
  FViewer->Execute(u"Output File", RS(OutputFileEdit->text()), !HeadersCheckBox->isChecked());
}

// --- Stored column sets -----------------------------------------------------------------

void TQuorvaneMainForm::UpdateColumnsListBox() {
  // The cast holds because CreateControls stores a TVirtualListModel in FColumnsListModel; setting
  // the count resets the list box's rows.
  static_cast<TVirtualListModel*>(FColumnsListModel)->SetCount(FStoredColumnsList->Count());
}

void TQuorvaneMainForm::ColumnsNameEditChange() {
  // All three buttons follow the name edit: enabled only while it has text.
  const bool enable = !ColumnsNameEdit->text().isEmpty();
  ColumnsSaveButton->setEnabled(enable);
  ColumnsLoadButton->setEnabled(enable);
  ColumnsDeleteButton->setEnabled(enable);
}

void TQuorvaneMainForm::ColumnsListBoxClick() {
  const QModelIndex current = ColumnsListBox->currentIndex();
  // Only a valid, selected row inside the stored list copies its name into the edit; the name then
  // enables the buttons.
  if (!current.isValid() || !ColumnsListBox->selectionModel()->isSelected(current)) return;
  if (current.row() >= FStoredColumnsList->Count()) return;
  ColumnsNameEdit->setText(QS(FStoredColumnsList->GetSettings(current.row()).Name()));
}

void TQuorvaneMainForm::ColumnsSaveButtonClick() {
  const rtl::String name = RS(ColumnsNameEdit->text());
  if (name.empty()) return;
  // An unknown name adds a new set, which the list box then shows; a known name has its lines
  // replaced.
  TStoredSettings* set = FStoredColumnsList->GetSettingsByName(name);
  if (!set) {
    const int index = FStoredColumnsList->Add(std::make_unique<TStoredSettings>(name));
    set = &FStoredColumnsList->GetSettings(index);
    UpdateColumnsListBox();
  }
  // All lines of the memo, empty ones included.
  const QStringList lines = RegExpMemo->toPlainText().split(QLatin1Char('\n'));
  set->Settings().Clear();
  for (const QString& line : lines) set->Settings().Add(RS(line));
}

void TQuorvaneMainForm::ColumnsLoadButtonClick() {
  const rtl::String name = RS(ColumnsNameEdit->text());
  const int index = FStoredColumnsList->IndexOfName(name);
  // An unknown name warns and leaves the memo as it is.
  if (index < 0) {
    Warning(u"Load Settings", kNotFound, {name});
    return;
  }
  // The set's lines replace the columns memo, which also restarts the pattern check.
  SetMemoLines(RegExpMemo, FStoredColumnsList->GetSettings(index).Settings());
}

void TQuorvaneMainForm::ColumnsDeleteButtonClick() {
  const rtl::String name = RS(ColumnsNameEdit->text());
  const int index = FStoredColumnsList->IndexOfName(name);
  if (index < 0) {
    Warning(u"Delete Settings", kNotFound, {name});
    return;
  }
  // After deleting, the list box count is refreshed, which resets its rows and selection.
  FStoredColumnsList->Delete(index);
  UpdateColumnsListBox();
}
