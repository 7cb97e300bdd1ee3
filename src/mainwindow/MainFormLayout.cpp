// The main window's controls and the layouts that place them. Nothing has a fixed place:
// the window takes the desktop's font, every control the room its caption needs in it, and
// the window's least size is what its layouts need. Three columns side by side: the inputs
// (columns, stored sets, macro tags, rotate lists), the run's options and progress, and the
// result pages with the window's own buttons under them. Extra height goes to the columns
// box, the macro box, the stored sets and the result pages; extra width to the inputs and
// the result pages.
#include <algorithm>
#include <functional>
#include <initializer_list>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include "mainwindow/LivePreview.h"
#include "mainwindow/MainForm.h"
#include "run/OutputChoices.h"
#include "ui/ClickLabel.h"
#include "ui/ListViewEx.h"
#include "ui/Memo.h"
#include "ui/ProfileView.h"
#include "ui/QtText.h"
#include "ui/ThemeColors.h"
#include "ui/VirtualListModel.h"

namespace {

// The least lines a box shows: the columns and macro boxes, the rotate lists (their fixed
// height), the predefined tags, the stored sets, the pattern warnings.
constexpr int kMemoLines = 3;
constexpr int kRotateLines = 3;
constexpr int kStoredSetRows = 3;
constexpr int kWarningLines = 3;
// A run's result text on the file and SQL pages: four lines, at least this many characters
// wide.
constexpr int kResultLines = 4;
constexpr int kResultChars = 12;
// How the left column shares its height: three parts each for the columns and the macro
// boxes, two for the stored sets (a box gets its part once that is more than its least
// height).
constexpr int kMemoStretch = 3;
constexpr int kStoredSetsStretch = 2;
// The live preview's part of the place below the columns box: more than all the boxes'
// together, so that the height it is allowed is always its own.
constexpr int kLivePreviewStretch = 100 * kMemoStretch;
// The window's size when it opens, for a font with 13-pixel lines.
constexpr int kOpenWidth = 1154;
constexpr int kOpenHeight = 715;
constexpr double kOpenLineHeight = 13.0;
// The window's border around its columns.
constexpr int kWindowMargin = 8;
// How extra width is shared between the inputs and the result pages.
constexpr int kInputsWidthStretch = 2;
constexpr int kPagesWidthStretch = 3;

// The items of a choice's drop-down list: its captions, in the table's order.
template <typename V, size_t N>
QStringList ChoiceItems(const TChoice<V> (&table)[N]) {
  QStringList items;
  for (std::u16string_view caption : ChoiceCaptions(table)) items += QS(caption);
  return items;
}

// The caption of the result page of `mode`: its first output kind's.
QString PageCaption(TGenerateMode mode) {
  for (const TChoice<TFormOutput>& c : kFormOutputChoices)
    if (c.value.mode == mode && !c.caption.empty()) return QS(c.caption);
  return QString();
}

// A tab bar that asks before it lets the user leave the current tab.
class TGuardedTabBar : public QTabBar {
 public:
  std::function<bool()> CanChange;

 protected:
  bool Allowed() const { return !CanChange || CanChange(); }
  void mousePressEvent(QMouseEvent* e) override {
    if (Allowed())
      QTabBar::mousePressEvent(e);
    else
      e->accept();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (Allowed())
      QTabBar::keyPressEvent(e);
    else
      e->accept();
  }
  void wheelEvent(QWheelEvent* e) override {
    if (Allowed())
      QTabBar::wheelEvent(e);
    else
      e->accept();
  }
};

// The page control: its tabs refuse a change while the window says no.
class TPageControl : public QTabWidget {
 public:
  explicit TPageControl(QWidget* parent) : QTabWidget(parent), FBar(new TGuardedTabBar) {
    setTabBar(FBar);
  }
  void SetCanChange(std::function<bool()> f) { FBar->CanChange = std::move(f); }

 protected:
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

// A wrapped label whose height the form fixes: it asks its layout for no height per width,
// which a window's least size would not take into account.
template <class L>
class TFixedHeightLabel : public L {
 public:
  using L::L;
  bool hasHeightForWidth() const override { return false; }
};

template <class W>
W* Named(W* w, const char* name) {
  w->setObjectName(QLatin1String(name));
  return w;
}

// A box that takes the height its layout gives it beyond its least one, whatever its own
// size hint says, so that the stretch factors alone share the extra height.
template <class W>
W* Stretchy(W* w) {
  QSizePolicy p = w->sizePolicy();
  p.setVerticalPolicy(QSizePolicy::Ignored);
  w->setSizePolicy(p);
  return w;
}

// The height that shows ALines lines of a memo with its frame and horizontal scroll bar.
int MemoHeight(const TMemo* memo, int ALines) {
  const int margins = static_cast<int>(2 * memo->document()->documentMargin());
  return ALines * memo->fontMetrics().lineSpacing() + 2 * memo->frameWidth() + margins +
         memo->horizontalScrollBar()->sizeHint().height();
}

// The width of an edit box for AChars average characters of its font.
int EditWidth(const QWidget* edit, int AChars) {
  const QFontMetrics fm(edit->font());
  return AChars * fm.averageCharWidth() + fm.height();
}

// A row of controls side by side; a stretch before the one at AStretchAt pushes it and those
// after it right (at the number of controls: the row keeps left).
QHBoxLayout* Row(std::initializer_list<QWidget*> AWidgets, int AStretchAt = -1) {
  auto* row = new QHBoxLayout;
  int i = 0;
  for (QWidget* w : AWidgets) {
    if (i++ == AStretchAt) row->addStretch(1);
    row->addWidget(w);
  }
  if (AStretchAt >= i) row->addStretch(1);
  return row;
}

// A box's caption with the box close under it: the caption starts a column that the box
// (or boxes) are added to.
QVBoxLayout* Captioned(QWidget* ACaption) {
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  column->addWidget(ACaption);
  return column;
}

// The left column: before it places its boxes it lets the window decide what shows in them
// (the live preview folds away when the column is too short for it).
class TLeftColumnLayout : public QVBoxLayout {
 public:
  std::function<void(const QRect&)> BeforePlacing;
  void setGeometry(const QRect& ARect) override {
    if (BeforePlacing) BeforePlacing(ARect);
    QVBoxLayout::setGeometry(ARect);
  }
};

}  // namespace

void TMainForm::CreateControls() {
  setWindowTitle(QStringLiteral("Quorvane"));

  // Left column.
  ColumnsLabel =
      Named(new QLabel(QStringLiteral("Colum&ns (ColumnName=RegExp):"), this), "ColumnsLabel");
  ColumnsMemo = Stretchy(Named(new TMemo(this), "ColumnsMemo"));
  PatternWarningsLabel = Named(new TFixedHeightLabel<QLabel>(this), "PatternWarningsLabel");
  PatternWarningsLabel->setWordWrap(true);
  PatternWarningsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  PatternWarningsLabel->setTextFormat(Qt::PlainText);
  // Wrapped in any width the column has; what does not fit is in the tooltip.
  PatternWarningsLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  PatternWarningsLabel->hide();
  // The live preview: its switch under the columns box at its right, its table below that
  // (in PreviewPlace).
  LivePreviewCheckBox =
      Named(new QCheckBox(QStringLiteral("Preview"), this), "LivePreviewCheckBox");
  LivePreviewCheckBox->setChecked(true);
  LivePreview = Stretchy(Named(new TLivePreview(this), "LivePreview"));
  StoredColumnsLabel =
      Named(new QLabel(QStringLiteral("Save, Load or Delete s&tored Columns:"), this),
            "StoredColumnsLabel");
  ColumnsNameEdit = Named(new QLineEdit(this), "ColumnsNameEdit");
  ColumnsSaveButton = Named(new QPushButton(QStringLiteral("&Save"), this), "ColumnsSaveButton");
  ColumnsListBox = Stretchy(Named(new QListView(this), "ColumnsListBox"));
  ColumnsLoadButton = Named(new QPushButton(QStringLiteral("&Load"), this), "ColumnsLoadButton");
  ColumnsDeleteButton =
      Named(new QPushButton(QStringLiteral("&Delete"), this), "ColumnsDeleteButton");
  ColumnsSaveButton->setEnabled(false);
  ColumnsLoadButton->setEnabled(false);
  ColumnsDeleteButton->setEnabled(false);
  FColumnsListModel = new TVirtualListModel(this);
  ColumnsListBox->setModel(FColumnsListModel);
  ColumnsListBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ColumnsListBox->setSelectionMode(QAbstractItemView::SingleSelection);
  ColumnsListBox->setUniformItemSizes(true);
  MacroTagsLabel = Named(new QLabel(QStringLiteral("RegExp &Macro Tags (TagName=RegExp):"), this),
                         "MacroTagsLabel");
  MacroMemo = Stretchy(Named(new TMemo(this), "MacroMemo"));
  RotateLinesLabel = Named(new QLabel(QStringLiteral("R&otate Lines (TagName=FilePath):"), this),
                           "RotateLinesLabel");
  RotateAsPatternsCheckBox = Named(new QCheckBox(QStringLiteral("Regular E&xpressions"), this),
                                   "RotateAsPatternsCheckBox");
  RotateMemo = Named(new TMemo(this), "RotateMemo");

  // Middle column.
  RowsLabel = Named(new QLabel(QStringLiteral("&Rows:"), this), "RowsLabel");
  RowsEdit = Named(new QLineEdit(QStringLiteral("1000"), this), "RowsEdit");
  SeedLabel = Named(new QLabel(QStringLiteral("S&eed:"), this), "SeedLabel");
  SeedEdit = Named(new QLineEdit(this), "SeedEdit");
  SeedEdit->setPlaceholderText(QStringLiteral("clock"));
  SeedEdit->setToolTip(
      QStringLiteral("Empty: a new seed from the clock each run. A whole number from 0 to "
                     "18446744073709551615: the same rows for the same inputs."));
  DelimiterLabel = Named(new QLabel(QStringLiteral("Del&imiter:"), this), "DelimiterLabel");
  DelimiterEdit = Named(new QLineEdit(QStringLiteral(","), this), "DelimiterEdit");
  DelimiterHintLabel =
      Named(new QLabel(QStringLiteral("Use ^t for TAB"), this), "DelimiterHintLabel");
  QuoteCheckBox = Named(new QCheckBox(QStringLiteral("&Quoted Columns"), this), "QuoteCheckBox");
  QuoteCheckBox->setChecked(true);
  QuoteCharLabel = Named(new QLabel(QStringLiteral("Quote C&har:"), this), "QuoteCharLabel");
  QuoteEdit = Named(new QLineEdit(QStringLiteral("\""), this), "QuoteEdit");
  HeadersCheckBox = Named(new QCheckBox(QStringLiteral("O&utput Header"), this), "HeadersCheckBox");
  HeadersCheckBox->setChecked(true);
  // Qt's check box does not wrap its caption: the box carries no text, and a word-wrapped
  // label beside it toggles it like the caption would.
  AliasSymbolCheckBox = Named(new QCheckBox(this), "AliasSymbolCheckBox");
  AliasSymbolCheckBox->setChecked(true);
  AliasSymbolCheckBox->setAccessibleName(QStringLiteral("Don't output Columns that start with:"));
  AliasSymbolComboBox = Named(new QComboBox(this), "AliasSymbolComboBox");
  AliasSymbolComboBox->setEditable(true);
  AliasSymbolComboBox->addItems({QStringLiteral("@"), QStringLiteral("#")});
  AliasSymbolComboBox->setCurrentIndex(0);
  FAliasCaption = Named(new TFixedHeightLabel<TClickLabel>(
                            QStringLiteral("Don't output Columns that start &with:"), this),
                        "AliasSymbolCheckBoxCaption");
  FAliasCaption->setWordWrap(true);
  FAliasCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  connect(FAliasCaption, &TClickLabel::clicked, AliasSymbolCheckBox, &QCheckBox::toggle);
  FAliasCaption->setBuddy(AliasSymbolCheckBox);
  GenerateButton =
      Named(new QPushButton(QStringLiteral("&Generate List >>"), this), "GenerateButton");
  BreakButton = Named(new QPushButton(QStringLiteral("&Break"), this), "BreakButton");
  BreakButton->hide();
  RunProgressBar = Named(new QProgressBar(this), "RunProgressBar");
  RunProgressBar->setTextVisible(false);
  RunProgressBar->hide();
  ElapsedTitleLabel = Named(new QLabel(QStringLiteral("Elapsed Time:"), this), "ElapsedTitleLabel");
  ElapsedLabel = Named(new QLabel(QStringLiteral("0:00:00"), this), "ElapsedLabel");
  ElapsedLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ProcessedTitleLabel =
      Named(new QLabel(QStringLiteral("Generated Rows:"), this), "ProcessedTitleLabel");
  ProcessedLabel = Named(new QLabel(QStringLiteral("0"), this), "ProcessedLabel");
  ProcessedLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Break, the progress bar and the counters show only during a run: their room is kept
  // meanwhile, so nothing moves when a run starts.
  for (QWidget* w :
       std::initializer_list<QWidget*>{BreakButton, RunProgressBar, ElapsedTitleLabel, ElapsedLabel,
                                       ProcessedTitleLabel, ProcessedLabel}) {
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
  }
  PredefinedTagsCheckBox = Named(new QCheckBox(QStringLiteral("&Predefined Macro Tags:"), this),
                                 "PredefinedTagsCheckBox");
  PredefinedTagsCheckBox->setChecked(true);
  PredefinedTagsMemo = Stretchy(Named(new TMemo(this), "PredefinedTagsMemo"));
  // As wide as the options above it: the middle column keeps its width.
  PredefinedTagsMemo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  PredefinedTagsMemo->setReadOnly(true);

  // Right: the page control.
  auto* pages = new TPageControl(this);
  pages->SetCanChange([this] { return ResultPagesChanging(); });
  ResultPages = Named(static_cast<QTabWidget*>(pages), "ResultPages");

  // "Result List"
  ListTabSheet = Named(new QWidget, "ListTabSheet");
  auto* listLayout = new QVBoxLayout(ListTabSheet);
  ListHeaderPanel = Named(new QWidget(ListTabSheet), "ListHeaderPanel");
  ResultLabel =
      Named(new QLabel(QStringLiteral("Result list (0):"), ListHeaderPanel), "ResultLabel");
  auto* header = new QHBoxLayout(ListHeaderPanel);
  header->setContentsMargins(0, 0, 0, 0);
  header->addWidget(ResultLabel, 1);
  listLayout->addWidget(ListHeaderPanel);
  auto* viewsHost = new QWidget(ListTabSheet);
  auto* stack = new QStackedLayout(viewsHost);
  stack->setStackingMode(QStackedLayout::StackAll);
  ResultView = Named(new TListViewEx(viewsHost), "ResultView");
  ResultTextView = Named(new TListViewEx(viewsHost), "ResultTextView");
  ResultTextView->SetShowColumnHeaders(false);
  ResultTextView->AddColumn(u"Line", 40 * fontMetrics().averageCharWidth());
  ResultTextView->horizontalHeader()->setStretchLastSection(true);
  ProfileView = Named(new TProfileView(viewsHost), "ProfileView");
  stack->addWidget(ResultView);
  stack->addWidget(ResultTextView);
  stack->addWidget(ProfileView);
  listLayout->addWidget(viewsHost, 1);
  ResultTabSet = Named(new QTabBar(ListTabSheet), "ResultTabSet");
  ResultTabSet->setShape(QTabBar::RoundedSouth);
  ResultTabSet->setDrawBase(false);
  ResultTabSet->setExpanding(false);
  ResultTabSet->addTab(QStringLiteral("List"));
  ResultTabSet->addTab(QStringLiteral("Text"));
  ResultTabSet->addTab(QStringLiteral("Profile"));
  listLayout->addWidget(ResultTabSet, 0, Qt::AlignLeft);
  ListButtonPanel = Named(new QWidget(ListTabSheet), "ListButtonPanel");
  SaveListButton =
      Named(new QPushButton(QStringLiteral("Save to file..."), ListButtonPanel), "SaveListButton");
  auto* listButtons = new QHBoxLayout(ListButtonPanel);
  listButtons->setContentsMargins(0, 0, 0, 0);
  listButtons->addWidget(SaveListButton);
  listButtons->addStretch(1);
  listLayout->addWidget(ListButtonPanel);
  ResultPages->addTab(ListTabSheet, PageCaption(gmList));

  // "Result File"
  FileTabSheet = Named(new QWidget, "FileTabSheet");
  OutputFileLabel =
      Named(new QLabel(QStringLiteral("Output &File:"), FileTabSheet), "OutputFileLabel");
  OutputFileEdit = Named(new QLineEdit(FileTabSheet), "OutputFileEdit");
  BrowseButton = Named(new QPushButton(QStringLiteral("Browse..."), FileTabSheet), "BrowseButton");
  ExploreButton =
      Named(new QPushButton(QStringLiteral("Explore to file"), FileTabSheet), "ExploreButton");
  OutFileFormatLabel =
      Named(new QLabel(QStringLiteral("Format:"), FileTabSheet), "OutFileFormatLabel");
  OutFileFormatComboBox = Named(new QComboBox(FileTabSheet), "OutFileFormatComboBox");
  OutFileFormatComboBox->addItems(ChoiceItems(kFileEncodingChoices));
  OutFileEndingsLabel =
      Named(new QLabel(QStringLiteral("Line Endings:"), FileTabSheet), "OutFileEndingsLabel");
  OutFileEndingsComboBox = Named(new QComboBox(FileTabSheet), "OutFileEndingsComboBox");
  OutFileEndingsComboBox->addItems(ChoiceItems(kLineEndChoices));
  OutFileRowsLabel =
      Named(new QLabel(QStringLiteral("Rows as:"), FileTabSheet), "OutFileRowsLabel");
  OutFileRowsComboBox = Named(new QComboBox(FileTabSheet), "OutFileRowsComboBox");
  OutFileRowsComboBox->addItems(ChoiceItems(kFileRowChoices));
  ViewOutputFileButton =
      Named(new QPushButton(QStringLiteral("&View Output File..."), FileTabSheet),
            "ViewOutputFileButton");
  FileCompletedLabel =
      Named(new TFixedHeightLabel<QLabel>(QStringLiteral("Completed."), FileTabSheet),
            "FileCompletedLabel");
  FileCompletedLabel->hide();
  FileWaitLabel =
      Named(new TFixedHeightLabel<QLabel>(QStringLiteral("Generating..."), FileTabSheet),
            "FileWaitLabel");
  FileWaitLabel->hide();
  // The completion text wraps in the room left of the format lists, so a long count never
  // runs under them.
  for (QLabel* label : {FileCompletedLabel, FileWaitLabel}) {
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  }
  {
    // Output file name over the whole width; under it the buttons and the completion text
    // on the left, the format lists and View on the right.
    auto* grid = new QGridLayout(FileTabSheet);
    grid->addWidget(OutputFileLabel, 0, 0, 1, 3);
    grid->addWidget(OutputFileEdit, 1, 0, 1, 3);
    grid->addWidget(BrowseButton, 2, 0, Qt::AlignLeft);
    grid->addWidget(ExploreButton, 3, 0, Qt::AlignLeft);
    grid->addWidget(FileCompletedLabel, 4, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(FileWaitLabel, 4, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(OutFileFormatLabel, 2, 1);
    grid->addWidget(OutFileFormatComboBox, 2, 2);
    grid->addWidget(OutFileEndingsLabel, 3, 1);
    grid->addWidget(OutFileEndingsComboBox, 3, 2);
    grid->addWidget(OutFileRowsLabel, 4, 1);
    grid->addWidget(OutFileRowsComboBox, 4, 2);
    grid->addWidget(ViewOutputFileButton, 5, 2);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(7, 1);
  }
  ResultPages->addTab(FileTabSheet, PageCaption(gmFile));

  // "SQL Insert"
  SQLTabSheet = Named(new QWidget, "SQLTabSheet");
  auto* sqlLayout = new QVBoxLayout(SQLTabSheet);
  SQLOptionsPanel = Named(new QWidget(SQLTabSheet), "SQLOptionsPanel");
  SQLTableNameLabel =
      Named(new QLabel(QStringLiteral("Table Name:"), SQLOptionsPanel), "SQLTableNameLabel");
  SQLTableNameEdit = Named(new QLineEdit(SQLOptionsPanel), "SQLTableNameEdit");
  SQLEscapeNamesCheckBox =
      Named(new QCheckBox(QStringLiteral("Escape Table and Column Names"), SQLOptionsPanel),
            "SQLEscapeNamesCheckBox");
  SQLQuotesLabel = Named(new QLabel(QStringLiteral("using"), SQLOptionsPanel), "SQLQuotesLabel");
  SQLQuotesComboBox = Named(new QComboBox(SQLOptionsPanel), "SQLQuotesComboBox");
  // The quoting styles; whether names are quoted at all is SQLEscapeNamesCheckBox.
  SQLQuotesComboBox->addItems(ChoiceItems(kSQLNameQuotingChoices));
  SQLCreateTableCheckBox =
      Named(new QCheckBox(QStringLiteral("CREATE TABLE when missing"), SQLOptionsPanel),
            "SQLCreateTableCheckBox");
  SQLTransactionCheckBox =
      Named(new QCheckBox(QStringLiteral("One transaction (BEGIN ... COMMIT)"), SQLOptionsPanel),
            "SQLTransactionCheckBox");
  SQLBatchRowsLabel =
      Named(new QLabel(QStringLiteral("Rows per INSERT:"), SQLOptionsPanel), "SQLBatchRowsLabel");
  SQLBatchRowsSpinBox = Named(new QSpinBox(SQLOptionsPanel), "SQLBatchRowsSpinBox");
  SQLBatchRowsSpinBox->setRange(1, 1000000);
  SQLBatchRowsSpinBox->setValue(1);
  SQLStatementsLabel = Named(new QLabel(QStringLiteral("SQL Insert Statements:"), SQLOptionsPanel),
                             "SQLStatementsLabel");
  SQLCompletedLabel =
      Named(new TFixedHeightLabel<QLabel>(QStringLiteral("Completed."), SQLOptionsPanel),
            "SQLCompletedLabel");
  SQLCompletedLabel->hide();
  SQLWaitLabel =
      Named(new TFixedHeightLabel<QLabel>(QStringLiteral("Generating..."), SQLOptionsPanel),
            "SQLWaitLabel");
  SQLWaitLabel->hide();
  // The result wraps under the caption in the page's width; one of the two shows at a time.
  for (QLabel* label : {SQLCompletedLabel, SQLWaitLabel}) {
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  }
  {
    // The options one under another (the quoting style under the box that asks for it),
    // then the statements' caption and the run's result.
    auto* options = new QVBoxLayout(SQLOptionsPanel);
    options->setContentsMargins(0, 0, 0, 0);
    options->addLayout(Row({SQLTableNameLabel, SQLTableNameEdit}, 2));
    options->addWidget(SQLEscapeNamesCheckBox);
    auto* quotes = Row({SQLQuotesLabel, SQLQuotesComboBox}, 2);
    quotes->setContentsMargins(QFontMetrics(font()).averageCharWidth() * 4, 0, 0, 0);
    options->addLayout(quotes);
    options->addWidget(SQLCreateTableCheckBox);
    options->addWidget(SQLTransactionCheckBox);
    options->addLayout(Row({SQLBatchRowsLabel, SQLBatchRowsSpinBox}, 2));
    options->addWidget(SQLStatementsLabel);
    options->addWidget(SQLCompletedLabel);
    options->addWidget(SQLWaitLabel);
  }
  sqlLayout->addWidget(SQLOptionsPanel);
  SQLMemo = Named(new TListViewEx(SQLTabSheet), "SQLMemo");
  SQLMemo->SetShowColumnHeaders(false);
  SQLMemo->AddColumn(u"Line", 40 * fontMetrics().averageCharWidth());
  SQLMemo->setTextElideMode(Qt::ElideNone);
  sqlLayout->addWidget(SQLMemo, 1);
  SQLButtonPanel = Named(new QWidget(SQLTabSheet), "SQLButtonPanel");
  SaveSQLButton =
      Named(new QPushButton(QStringLiteral("Save to file..."), SQLButtonPanel), "SaveSQLButton");
  auto* sqlButtons = new QHBoxLayout(SQLButtonPanel);
  sqlButtons->setContentsMargins(0, 0, 0, 0);
  sqlButtons->addWidget(SaveSQLButton);
  sqlButtons->addStretch(1);
  sqlLayout->addWidget(SQLButtonPanel);
  ResultPages->addTab(SQLTabSheet, PageCaption(gmSQL));
  ResultPages->setCurrentIndex(pgList);

  // Bottom.
  CopyrightLabel = Named(new QLabel(QStringLiteral("Copyright"), this), "CopyrightLabel");
  LinkLabel = Named(new TClickLabel(QStringLiteral("Quorvane on the web"), this), "LinkLabel");
  LinkLabel->setCursor(Qt::PointingHandCursor);
  EditionLabel = Named(new QLabel(QStringLiteral("Edition"), this), "EditionLabel");
  CloseButton = Named(new QPushButton(QStringLiteral("&Close"), this), "CloseButton");
  DataSetButton = Named(new QPushButton(QStringLiteral("D&ata Set..."), this), "DataSetButton");
  DataSetButton->setToolTip(QStringLiteral("Several related tables made in one run"));
  InferButton = Named(new QPushButton(QStringLiteral("Infer Columns..."), this), "InferButton");
  InferButton->setToolTip(QStringLiteral(
      "Columns that make data like a real table's: a CSV, JSON Lines or SQLite file"));
  HelpButton = Named(new QPushButton(QStringLiteral("Help"), this), "HelpButton");
  HelpButton->setToolTip(QStringLiteral("The pattern language and every tag, with examples (F1)"));

  ResultMenu = Named(new QMenu(this), "ResultMenu");

  // The layouts.
  auto* left = new TLeftColumnLayout;
  left->BeforePlacing = [this, left](const QRect& ARect) { FoldLivePreview(*left, ARect); };
  {
    // The warnings take the bottom of the columns' room while they show.
    auto* columnsBox = Captioned(ColumnsLabel);
    columnsBox->addWidget(ColumnsMemo, 1);
    // The preview's switch under the box's right end, right above the preview: beside the
    // caption it would make the column wider than its other captions do.
    auto* underColumns = new QHBoxLayout;
    underColumns->addWidget(PatternWarningsLabel, 1);
    underColumns->addWidget(LivePreviewCheckBox, 0, Qt::AlignRight | Qt::AlignTop);
    columnsBox->addLayout(underColumns);
    left->addLayout(columnsBox, kMemoStretch);
  }
  PreviewPlace = new QVBoxLayout;
  PreviewPlace->setContentsMargins(0, 0, 0, 0);
  PreviewPlace->addWidget(LivePreview);
  // The preview takes the first of the column's extra height, up to the height
  // FoldLivePreview allows it; the boxes share the rest.
  left->addLayout(PreviewPlace, kLivePreviewStretch);
  {
    auto* storedSets = Captioned(StoredColumnsLabel);
    // The name box over the list, the buttons right of them (as wide as each other); the
    // list takes the height.
    auto* name = new QHBoxLayout;
    name->addWidget(ColumnsNameEdit, 1);
    name->addWidget(ColumnsSaveButton);
    storedSets->addLayout(name);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ColumnsLoadButton);
    buttons->addWidget(ColumnsDeleteButton);
    buttons->addStretch(1);
    auto* list = new QHBoxLayout;
    list->addWidget(ColumnsListBox, 1);
    list->addLayout(buttons);
    storedSets->addLayout(list, 1);
    left->addLayout(storedSets, kStoredSetsStretch);
  }
  {
    auto* macros = Captioned(MacroTagsLabel);
    macros->addWidget(MacroMemo, 1);
    left->addLayout(macros, kMemoStretch);
  }
  {
    auto* rotate = Captioned(RotateLinesLabel);
    rotate->addWidget(RotateAsPatternsCheckBox);
    rotate->addWidget(RotateMemo);
    left->addLayout(rotate);
  }

  auto* middle = new QVBoxLayout;
  {
    auto* numbers = new QGridLayout;
    numbers->addWidget(RowsLabel, 0, 0);
    numbers->addWidget(RowsEdit, 0, 1, Qt::AlignLeft);
    numbers->addWidget(SeedLabel, 1, 0);
    numbers->addWidget(SeedEdit, 1, 1, Qt::AlignLeft);
    numbers->addWidget(DelimiterLabel, 2, 0);
    numbers->addLayout(Row({DelimiterEdit, DelimiterHintLabel}, 2), 2, 1);
    numbers->setColumnStretch(1, 1);
    middle->addLayout(numbers);
  }
  middle->addWidget(QuoteCheckBox);
  {
    auto* quoteChar = Row({QuoteCharLabel, QuoteEdit}, 2);
    quoteChar->setContentsMargins(QFontMetrics(font()).averageCharWidth() * 3, 0, 0, 0);
    middle->addLayout(quoteChar);
  }
  middle->addWidget(HeadersCheckBox);
  {
    auto* alias = new QHBoxLayout;
    alias->setSpacing(2);
    alias->addWidget(AliasSymbolCheckBox);
    alias->addWidget(FAliasCaption);
    alias->addSpacing(QFontMetrics(font()).averageCharWidth());
    alias->addWidget(AliasSymbolComboBox, 0, Qt::AlignVCenter);
    alias->addStretch(1);
    middle->addLayout(alias);
  }
  middle->addLayout(Row({GenerateButton, BreakButton}, 2));
  middle->addWidget(RunProgressBar);
  {
    auto* counters = new QGridLayout;
    counters->setVerticalSpacing(0);
    counters->addWidget(ElapsedTitleLabel, 0, 0);
    counters->addWidget(ElapsedLabel, 0, 1);
    counters->addWidget(ProcessedTitleLabel, 1, 0);
    counters->addWidget(ProcessedLabel, 1, 1);
    counters->setColumnStretch(1, 1);
    middle->addLayout(counters);
  }
  {
    auto* predefined = Captioned(PredefinedTagsCheckBox);
    predefined->addWidget(PredefinedTagsMemo, 1);
    middle->addLayout(predefined, 1);
  }

  auto* right = new QVBoxLayout;
  right->addWidget(ResultPages, 1);
  {
    auto* bottom = new QHBoxLayout;
    auto* about = new QVBoxLayout;
    about->setSpacing(0);
    for (QLabel* label : {CopyrightLabel, static_cast<QLabel*>(LinkLabel), EditionLabel})
      about->addWidget(label, 0, Qt::AlignLeft);
    bottom->addLayout(about);
    bottom->addStretch(1);
    // Help and Infer Columns... over Data Set... and Close, beside the three lines of the
    // labels: a third button in the row would make the window wider than a 1366 x 768
    // screen at larger fonts.
    auto* buttons = new QGridLayout;
    buttons->addWidget(HelpButton, 0, 0);
    buttons->addWidget(InferButton, 0, 1);
    buttons->addWidget(DataSetButton, 1, 0);
    buttons->addWidget(CloseButton, 1, 1);
    bottom->addLayout(buttons);
    bottom->setAlignment(buttons, Qt::AlignBottom);
    right->addLayout(bottom);
  }

  auto* form = new QHBoxLayout(this);
  form->setContentsMargins(kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin);
  form->addLayout(left, kInputsWidthStretch);
  form->addLayout(middle);
  form->addLayout(right, kPagesWidthStretch);

  // Alt and a label's underlined letter put the focus into the box the label names.
  for (auto [label, box] :
       std::initializer_list<std::pair<QLabel*, QWidget*>>{{ColumnsLabel, ColumnsMemo},
                                                           {StoredColumnsLabel, ColumnsNameEdit},
                                                           {MacroTagsLabel, MacroMemo},
                                                           {RotateLinesLabel, RotateMemo},
                                                           {RowsLabel, RowsEdit},
                                                           {SeedLabel, SeedEdit},
                                                           {DelimiterLabel, DelimiterEdit},
                                                           {QuoteCharLabel, QuoteEdit},
                                                           {OutputFileLabel, OutputFileEdit}})
    label->setBuddy(box);

  // Tab goes from Close leftwards along the bottom row: Data Set..., then Help.
  setTabOrder(DataSetButton, HelpButton);

  ApplyFontSizes();
  ApplyThemeColors();
  // Opened, the window has room to spare: the size it was designed at for a font with
  // 13-pixel lines, grown with the font (OpenOnScreen fits it to the screen).
  const double scale = std::max(1.0, fontMetrics().height() / kOpenLineHeight);
  resize(QSize(static_cast<int>(kOpenWidth * scale), static_cast<int>(kOpenHeight * scale))
             .expandedTo(minimumSizeHint()));
}

void TMainForm::ArrangeLeftColumn() {
  if (layout()) layout()->activate();
}

void TMainForm::FoldLivePreview(QBoxLayout& ALeft, const QRect& ARect) {
  // The column's least height without the preview: the preview's own least is none, but
  // while it shows the column keeps a spacing above it.
  const int spacing = std::max(ALeft.spacing(), 0);
  int least = ALeft.minimumSize().height();
  if (!LivePreview->isHidden()) least -= spacing;
  const int height = LivePreview->IsActive() ? std::min(ARect.height() - least - spacing,
                                                        LivePreview->PreferredHeight())
                                             : 0;
  FLivePreviewShows = height >= LivePreview->LeastHeight();
  if (FLivePreviewShows && height != LivePreview->maximumHeight()) {
    LivePreview->setMaximumHeight(height);
    ALeft.invalidate();
  }
  // Shown or hidden once this layout pass is over: showing a widget lays its parent out
  // at once, which must not happen while the column is being placed.
  if (FLivePreviewShows == LivePreview->isHidden())
    QTimer::singleShot(0, LivePreview, [this] {
      if (LivePreview->isHidden() == FLivePreviewShows) LivePreview->setVisible(FLivePreviewShows);
    });
}

void TMainForm::ApplyFontSizes() {
  const QFontMetrics fm(font());
  for (TMemo* memo : {ColumnsMemo, MacroMemo, PredefinedTagsMemo})
    memo->setMinimumHeight(MemoHeight(memo, kMemoLines));
  RotateMemo->setFixedHeight(MemoHeight(RotateMemo, kRotateLines));
  ColumnsListBox->setMinimumHeight(kStoredSetRows * fm.lineSpacing() +
                                   2 * ColumnsListBox->frameWidth() + fm.height() / 2);
  PatternWarningsLabel->setFixedHeight(kWarningLines * fm.lineSpacing());
  for (QLabel* label : {FileCompletedLabel, FileWaitLabel, SQLCompletedLabel, SQLWaitLabel})
    label->setFixedHeight(kResultLines * fm.lineSpacing());
  FileCompletedLabel->setMinimumWidth(kResultChars * fm.averageCharWidth());
  for (auto [edit, chars] : std::initializer_list<std::pair<QLineEdit*, int>>{
           {RowsEdit, 10}, {SeedEdit, 8}, {DelimiterEdit, 3}, {QuoteEdit, 3}})
    edit->setFixedWidth(EditWidth(edit, chars));
  int buttonWidth = 0;
  for (QPushButton* b : {ColumnsSaveButton, ColumnsLoadButton, ColumnsDeleteButton})
    buttonWidth = std::max(buttonWidth, b->sizeHint().width());
  for (QPushButton* b : {ColumnsSaveButton, ColumnsLoadButton, ColumnsDeleteButton})
    b->setMinimumWidth(buttonWidth);
  SQLTableNameEdit->setMinimumWidth(EditWidth(SQLTableNameEdit, 16));
  ColumnsNameEdit->setMinimumWidth(EditWidth(ColumnsNameEdit, 12));
  // The counters take a count of ten digits with separators.
  ElapsedLabel->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("0:00:00")));
  ProcessedLabel->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("0,000,000,000")));
  // Generate keeps the width of its longer caption, the one of the file page.
  GenerateButton->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("Generate File >>")) +
                                  (GenerateButton->sizeHint().width() -
                                   fm.horizontalAdvance(QStringLiteral("Generate List >>"))));
  // The caption of the alias box breaks after "Columns": two lines as high as it needs.
  const int captionWidth = fm.horizontalAdvance(QStringLiteral("Don't output Columns")) + 2;
  FAliasCaption->setFixedWidth(captionWidth);
  FAliasCaption->setFixedHeight(FAliasCaption->heightForWidth(captionWidth));
}

void TMainForm::ApplyThemeColors() {
  LinkLabel->setStyleSheet(LinkStyleSheet(palette(), false));
  PatternWarningsLabel->setStyleSheet(WarningStyleSheet(palette()));
}

void TMainForm::changeEvent(QEvent* event) {
  TVForm::changeEvent(event);
  if (!PatternWarningsLabel) return;
  if (IsPaletteChange(event->type())) ApplyThemeColors();
  if (event->type() == QEvent::FontChange) ApplyFontSizes();
}
