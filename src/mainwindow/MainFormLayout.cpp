// The main window's controls and their places. The form was laid out at 1154 x 715 pixels
// for a font whose average character is 5 pixels wide and whose lines are 13 pixels high;
// with a wider or taller font every place is scaled by the ratio, and buttons, check boxes
// and drop-down lists get at least the room their captions need. When the window grows,
// the page control takes the new width and height, the columns memo and the macro memo
// share the new height, and the bottom controls move with the bottom edge.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <type_traits>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "mainwindow/LivePreview.h"
#include "mainwindow/MainForm.h"
#include "run/OutputChoices.h"
#include "ui/Anchors.h"
#include "ui/ClickLabel.h"
#include "ui/DesignScale.h"
#include "ui/ListViewEx.h"
#include "ui/Memo.h"
#include "ui/ProfileView.h"
#include "ui/QtText.h"
#include "ui/ThemeColors.h"
#include "ui/VirtualListModel.h"

namespace {

constexpr int kDesignWidth = 1154;
constexpr int kDesignHeight = 715;
// The column memo's designed height, and the room the pattern warnings take from it.
constexpr int kColumnsMemoHeight = 195;
constexpr int kWarningsHeight = 48;
// The macro memo's designed height, and the least it keeps when the window is shrunk.
constexpr int kMacroMemoHeight = 190;
constexpr int kMacroMemoMinHeight = 60;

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

// Places a control at its design rectangle; without a size it takes its own (a label).
template <class W>
W* Place(const TDesignScale& d, W* w, const char* name, int x, int y, int width = -1,
         int height = -1) {
  w->setObjectName(QLatin1String(name));
  if (width < 0) {
    w->adjustSize();
    w->move(d.X(x), d.Y(y));
  } else {
    w->setGeometry(d.Rect(x, y, width, height));
    // An edit box is never lower than its style draws its text.
    if constexpr (std::is_base_of_v<QLineEdit, W>)
      w->resize(w->width(), std::max(w->height(), w->sizeHint().height()));
  }
  return w;
}

// A control whose caption needs more than its design size gets it (wider, and as high as
// its style draws it).
template <class W>
W* Fit(W* w) {
  const QSize hint = w->sizeHint();
  w->resize(std::max(w->width(), hint.width()), std::max(w->height(), hint.height()));
  return w;
}

QLabel* MakeLabel(const TDesignScale& d, QWidget* parent, const char* name, const QString& text,
                  int x, int y) {
  return Place(d, new QLabel(text, parent), name, x, y);
}

TMemo* MakeMemo(const TDesignScale& d, QWidget* parent, const char* name, int x, int y, int w,
                int h) {
  return Place(d, new TMemo(parent), name, x, y, w, h);
}

// A caption left of its edit box keeps its designed place; should it still be too wide for
// the room before the box, it is narrowed just enough to end before it.
void FitLabelBefore(QLabel* label, const QWidget* edit) {
  const int room = edit->x() - 2 - label->x();
  if (room <= 0) return;
  for (int spacing = 100; label->sizeHint().width() > room && spacing > 80; spacing -= 4) {
    QFont f = label->font();
    f.setLetterSpacing(QFont::PercentageSpacing, spacing - 4);
    label->setFont(f);
  }
  label->adjustSize();
}

// Controls side by side keep at least AGap between them: each one that would overlap the
// one before moves right.
void KeepApart(std::initializer_list<QWidget*> ARow, int AGap) {
  const QWidget* before = nullptr;
  for (QWidget* w : ARow) {
    if (before && w->x() < before->geometry().right() + 1 + AGap)
      w->move(before->geometry().right() + 1 + AGap, w->y());
    before = w;
  }
}

}  // namespace

void TMainForm::CreateControls() {
  setWindowTitle(QStringLiteral("Quorvane"));
  const TDesignScale d(font());
  resize(d.X(kDesignWidth), d.Y(kDesignHeight));

  // Left column.
  ColumnsLabel =
      MakeLabel(d, this, "ColumnsLabel", QStringLiteral("Colum&ns (ColumnName=RegExp):"), 16, 16);
  ColumnsMemo = MakeMemo(d, this, "ColumnsMemo", 16, 35, 345, kColumnsMemoHeight);
  PatternWarningsLabel =
      Place(d, new QLabel(this), "PatternWarningsLabel", 16,
            35 + kColumnsMemoHeight - kWarningsHeight + 2, 345, kWarningsHeight - 2);
  PatternWarningsLabel->setWordWrap(true);
  PatternWarningsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  PatternWarningsLabel->setTextFormat(Qt::PlainText);
  PatternWarningsLabel->hide();
  // The live preview: its switch ends where the memo ends; its table under the columns' room
  // (placed by ArrangeLeftColumn).
  LivePreviewCheckBox = Fit(Place(d, new QCheckBox(QStringLiteral("Preview"), this),
                                  "LivePreviewCheckBox", 290, 15, 71, 17));
  LivePreviewCheckBox->move(ColumnsMemo->geometry().right() + 1 - LivePreviewCheckBox->width(),
                            LivePreviewCheckBox->y());
  LivePreviewCheckBox->setChecked(true);
  LivePreview = new TLivePreview(this);
  LivePreview->setObjectName(QStringLiteral("LivePreview"));
  StoredColumnsLabel = MakeLabel(d, this, "StoredColumnsLabel",
                                 QStringLiteral("Save, Load or Delete s&tored Columns:"), 16, 236);
  ColumnsNameEdit = Place(d, new QLineEdit(this), "ColumnsNameEdit", 16, 255, 264, 21);
  ColumnsSaveButton = Fit(Place(d, new QPushButton(QStringLiteral("&Save"), this),
                                "ColumnsSaveButton", 286, 253, 75, 25));
  ColumnsListBox = Place(d, new QListView(this), "ColumnsListBox", 16, 284, 264, 56);
  ColumnsLoadButton = Fit(Place(d, new QPushButton(QStringLiteral("&Load"), this),
                                "ColumnsLoadButton", 286, 284, 75, 25));
  ColumnsDeleteButton = Fit(Place(d, new QPushButton(QStringLiteral("&Delete"), this),
                                  "ColumnsDeleteButton", 286, 315, 75, 25));
  ColumnsSaveButton->setEnabled(false);
  ColumnsLoadButton->setEnabled(false);
  ColumnsDeleteButton->setEnabled(false);
  FColumnsListModel = new TVirtualListModel(this);
  ColumnsListBox->setModel(FColumnsListModel);
  ColumnsListBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ColumnsListBox->setSelectionMode(QAbstractItemView::SingleSelection);
  ColumnsListBox->setUniformItemSizes(true);
  MacroTagsLabel = MakeLabel(d, this, "MacroTagsLabel",
                             QStringLiteral("RegExp &Macro Tags (TagName=RegExp):"), 16, 347);
  MacroMemo = MakeMemo(d, this, "MacroMemo", 16, 366, 345, kMacroMemoHeight);
  RotateLinesLabel = MakeLabel(d, this, "RotateLinesLabel",
                               QStringLiteral("R&otate Lines (TagName=FilePath):"), 16, 562);
  RotateAsPatternsCheckBox =
      Fit(Place(d, new QCheckBox(QStringLiteral("Regular E&xpressions"), this),
                "RotateAsPatternsCheckBox", 240, 561, 121, 17));
  // The check box ends where the memos end.
  RotateAsPatternsCheckBox->move(
      ColumnsMemo->geometry().right() + 1 - RotateAsPatternsCheckBox->width(),
      RotateAsPatternsCheckBox->y());
  RotateMemo = MakeMemo(d, this, "RotateMemo", 16, 584, 345, 60);

  // Middle column.
  RowsLabel = MakeLabel(d, this, "RowsLabel", QStringLiteral("&Rows:"), 376, 38);
  RowsEdit = Place(d, new QLineEdit(QStringLiteral("1000"), this), "RowsEdit", 412, 35, 68, 21);
  SeedLabel = MakeLabel(d, this, "SeedLabel", QStringLiteral("S&eed:"), 488, 38);
  SeedEdit = Place(d, new QLineEdit(this), "SeedEdit", 520, 35, 49, 21);
  SeedEdit->setPlaceholderText(QStringLiteral("clock"));
  SeedEdit->setToolTip(
      QStringLiteral("Empty: a new seed from the clock each run. A whole number from 0 to "
                     "18446744073709551615: the same rows for the same inputs."));
  DelimiterLabel = MakeLabel(d, this, "DelimiterLabel", QStringLiteral("Del&imiter:"), 376, 70);
  DelimiterEdit =
      Place(d, new QLineEdit(QStringLiteral(","), this), "DelimiterEdit", 427, 67, 37, 21);
  DelimiterHintLabel =
      MakeLabel(d, this, "DelimiterHintLabel", QStringLiteral("Use ^t for TAB"), 470, 70);
  QuoteCheckBox = Fit(Place(d, new QCheckBox(QStringLiteral("&Quoted Columns"), this),
                            "QuoteCheckBox", 376, 100, 97, 17));
  QuoteCheckBox->setChecked(true);
  QuoteCharLabel = MakeLabel(d, this, "QuoteCharLabel", QStringLiteral("Quote C&har:"), 392, 123);
  QuoteEdit = Place(d, new QLineEdit(QStringLiteral("\""), this), "QuoteEdit", 458, 123, 41, 21);
  HeadersCheckBox = Fit(Place(d, new QCheckBox(QStringLiteral("O&utput Header"), this),
                              "HeadersCheckBox", 376, 150, 97, 17));
  HeadersCheckBox->setChecked(true);
  // Qt's check box does not wrap its caption: the box carries no text, and a word-wrapped
  // label beside it toggles it like the caption would.
  AliasSymbolCheckBox = Place(d, new QCheckBox(this), "AliasSymbolCheckBox", 378, 173, 102, 44);
  AliasSymbolCheckBox->setChecked(true);
  AliasSymbolCheckBox->setAccessibleName(QStringLiteral("Don't output Columns that start with:"));
  AliasSymbolComboBox = Fit(Place(d, new QComboBox(this), "AliasSymbolComboBox", 486, 184, 43, 21));
  AliasSymbolComboBox->setEditable(true);
  AliasSymbolComboBox->addItems({QStringLiteral("@"), QStringLiteral("#")});
  AliasSymbolComboBox->setCurrentIndex(0);
  {
    const int box = AliasSymbolCheckBox->sizeHint().width();
    const QRect area = AliasSymbolCheckBox->geometry();
    AliasSymbolCheckBox->resize(box, area.height());
    auto* caption = new TClickLabel(QStringLiteral("Don't output Columns that start &with:"), this);
    caption->setObjectName(QStringLiteral("AliasSymbolCheckBoxCaption"));
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The caption fills the room up to the symbol box, with as many lines as it needs.
    const int left = area.x() + box + 2;
    const int width = AliasSymbolComboBox->x() - d.X(4) - left;
    const int height = std::max(area.height(), caption->heightForWidth(width));
    caption->setGeometry(left, area.y() + (area.height() - height) / 2, width, height);
    connect(caption, &TClickLabel::clicked, AliasSymbolCheckBox, &QCheckBox::toggle);
    caption->setBuddy(AliasSymbolCheckBox);
  }
  GenerateButton = Place(d, new QPushButton(QStringLiteral("&Generate List >>"), this),
                         "GenerateButton", 392, 236, 105, 32);
  // The caption changes with the page: room for the longer one.
  GenerateButton->setText(QStringLiteral("&Generate File >>"));
  Fit(GenerateButton);
  GenerateButton->setText(QStringLiteral("&Generate List >>"));
  BreakButton = Fit(
      Place(d, new QPushButton(QStringLiteral("&Break"), this), "BreakButton", 503, 236, 45, 32));
  BreakButton->hide();
  KeepApart({GenerateButton, BreakButton}, d.X(6));
  const int progressRight = BreakButton->geometry().right();
  RunProgressBar = Place(d, new QProgressBar(this), "RunProgressBar", 392, 274, 156, 17);
  RunProgressBar->setTextVisible(false);
  RunProgressBar->hide();
  ElapsedTitleLabel =
      MakeLabel(d, this, "ElapsedTitleLabel", QStringLiteral("Elapsed Time:"), 392, 297);
  ElapsedLabel =
      Place(d, new QLabel(QStringLiteral("0:00:00"), this), "ElapsedLabel", 498, 297, 50, 13);
  ElapsedLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ProcessedTitleLabel =
      MakeLabel(d, this, "ProcessedTitleLabel", QStringLiteral("Generated Rows:"), 392, 316);
  ProcessedLabel =
      Place(d, new QLabel(QStringLiteral("0"), this), "ProcessedLabel", 482, 316, 66, 13);
  ProcessedLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The counters end with the Break button and take the room after their titles (a count
  // of 10 digits with separators fits); their height is the font's.
  for (auto [title, value] : {std::pair{ElapsedTitleLabel, ElapsedLabel},
                              std::pair{ProcessedTitleLabel, ProcessedLabel}}) {
    const int left = title->geometry().right() + 1 + d.X(4);
    value->setGeometry(left, title->y(), progressRight + 1 - left,
                       std::max(value->height(), title->height()));
  }
  RunProgressBar->setGeometry(RunProgressBar->x(), RunProgressBar->y(),
                              progressRight + 1 - RunProgressBar->x(), RunProgressBar->height());
  PredefinedTagsCheckBox =
      Fit(Place(d, new QCheckBox(QStringLiteral("&Predefined Macro Tags:"), this),
                "PredefinedTagsCheckBox", 376, 343, 134, 17));
  PredefinedTagsCheckBox->setChecked(true);
  PredefinedTagsMemo = MakeMemo(d, this, "PredefinedTagsMemo", 376, 366, 193, 278);
  PredefinedTagsMemo->setReadOnly(true);

  // Right: the page control.
  auto* pages = new TPageControl(this);
  pages->SetCanChange([this] { return ResultPagesChanging(); });
  ResultPages = Place(d, static_cast<QTabWidget*>(pages), "ResultPages", 584, 16, 546, 628);
  const int border = d.X(8);

  // "Result List"
  ListTabSheet = new QWidget;
  ListTabSheet->setObjectName(QStringLiteral("ListTabSheet"));
  auto* listLayout = new QVBoxLayout(ListTabSheet);
  listLayout->setContentsMargins(border, border, border, border);
  listLayout->setSpacing(0);
  ListHeaderPanel = new QWidget(ListTabSheet);
  ListHeaderPanel->setObjectName(QStringLiteral("ListHeaderPanel"));
  ResultLabel =
      MakeLabel(d, ListHeaderPanel, "ResultLabel", QStringLiteral("Result list (0):"), 3, 2);
  ListHeaderPanel->setFixedHeight(std::max(d.Y(22), ResultLabel->geometry().bottom() + 1 + d.Y(4)));
  listLayout->addWidget(ListHeaderPanel);
  auto* viewsHost = new QWidget(ListTabSheet);
  auto* stack = new QStackedLayout(viewsHost);
  stack->setStackingMode(QStackedLayout::StackAll);
  ResultView = new TListViewEx(viewsHost);
  ResultView->setObjectName(QStringLiteral("ResultView"));
  ResultTextView = new TListViewEx(viewsHost);
  ResultTextView->setObjectName(QStringLiteral("ResultTextView"));
  ResultTextView->SetShowColumnHeaders(false);
  ResultTextView->AddColumn(u"Line", d.X(200));
  ResultTextView->horizontalHeader()->setStretchLastSection(true);
  ProfileView = new TProfileView(viewsHost);
  ProfileView->setObjectName(QStringLiteral("ProfileView"));
  stack->addWidget(ResultView);
  stack->addWidget(ResultTextView);
  stack->addWidget(ProfileView);
  listLayout->addWidget(viewsHost, 1);
  ResultTabSet = new QTabBar(ListTabSheet);
  ResultTabSet->setObjectName(QStringLiteral("ResultTabSet"));
  ResultTabSet->setShape(QTabBar::RoundedSouth);
  ResultTabSet->setDrawBase(false);
  ResultTabSet->setExpanding(false);
  ResultTabSet->addTab(QStringLiteral("List"));
  ResultTabSet->addTab(QStringLiteral("Text"));
  ResultTabSet->addTab(QStringLiteral("Profile"));
  ResultTabSet->setFixedHeight(std::max(d.Y(21), ResultTabSet->sizeHint().height()));
  listLayout->addWidget(ResultTabSet);
  ListButtonPanel = new QWidget(ListTabSheet);
  ListButtonPanel->setObjectName(QStringLiteral("ListButtonPanel"));
  SaveListButton = Fit(Place(d, new QPushButton(QStringLiteral("Save to file..."), ListButtonPanel),
                             "SaveListButton", 0, 6, 105, 25));
  ListButtonPanel->setFixedHeight(SaveListButton->geometry().bottom() + 1 + d.Y(6));
  listLayout->addWidget(ListButtonPanel);
  ResultPages->addTab(ListTabSheet, PageCaption(gmList));

  // "Result File": controls at their design places inside the page's border.
  FileTabSheet = new QWidget;
  FileTabSheet->setObjectName(QStringLiteral("FileTabSheet"));
  const int b = 8;
  OutputFileLabel =
      MakeLabel(d, FileTabSheet, "OutputFileLabel", QStringLiteral("Output &File:"), b + 3, b + 3);
  OutputFileEdit = Place(d, new QLineEdit(FileTabSheet), "OutputFileEdit", b + 3, b + 22, 514, 21);
  BrowseButton = Fit(Place(d, new QPushButton(QStringLiteral("Browse..."), FileTabSheet),
                           "BrowseButton", b + 3, b + 49, 75, 25));
  ExploreButton = Fit(Place(d, new QPushButton(QStringLiteral("Explore to file"), FileTabSheet),
                            "ExploreButton", b + 84, b + 49, 111, 25));
  OutFileFormatLabel =
      MakeLabel(d, FileTabSheet, "OutFileFormatLabel", QStringLiteral("Format:"), b + 214, b + 54);
  OutFileFormatComboBox =
      Place(d, new QComboBox(FileTabSheet), "OutFileFormatComboBox", b + 258, b + 51, 119, 21);
  OutFileFormatComboBox->addItems(ChoiceItems(kFileEncodingChoices));
  OutFileEndingsLabel = MakeLabel(d, FileTabSheet, "OutFileEndingsLabel",
                                  QStringLiteral("Line Endings:"), b + 214, b + 81);
  OutFileEndingsComboBox =
      Place(d, new QComboBox(FileTabSheet), "OutFileEndingsComboBox", b + 283, b + 78, 94, 21);
  OutFileEndingsComboBox->addItems(ChoiceItems(kLineEndChoices));
  OutFileRowsLabel =
      MakeLabel(d, FileTabSheet, "OutFileRowsLabel", QStringLiteral("Rows as:"), b + 214, b + 108);
  OutFileRowsComboBox =
      Place(d, new QComboBox(FileTabSheet), "OutFileRowsComboBox", b + 283, b + 105, 94, 21);
  OutFileRowsComboBox->addItems(ChoiceItems(kFileRowChoices));
  ViewOutputFileButton =
      Fit(Place(d, new QPushButton(QStringLiteral("&View Output File..."), FileTabSheet),
                "ViewOutputFileButton", b + 400, b + 49, 119, 25));
  // The three lists end together, wide enough for their longest item; the labels before
  // them keep their place and the lists start after the longest label.
  {
    int right = OutFileFormatComboBox->geometry().right();
    int labels = 0;
    for (QLabel* label : {OutFileFormatLabel, OutFileEndingsLabel, OutFileRowsLabel})
      labels = std::max(labels, label->geometry().right() + 1 + d.X(6));
    for (QComboBox* box : {OutFileFormatComboBox, OutFileEndingsComboBox, OutFileRowsComboBox})
      right = std::max(right, std::max(box->x(), labels) + box->sizeHint().width() - 1);
    for (QComboBox* box : {OutFileFormatComboBox, OutFileEndingsComboBox, OutFileRowsComboBox}) {
      const int left = std::max(box->x(), labels);
      box->setGeometry(left, box->y(), right + 1 - left,
                       std::max(box->height(), box->sizeHint().height()));
    }
  }
  KeepApart({BrowseButton, ExploreButton, OutFileFormatLabel, OutFileFormatComboBox,
             ViewOutputFileButton},
            d.X(6));
  FileCompletedLabel =
      MakeLabel(d, FileTabSheet, "FileCompletedLabel", QStringLiteral("Completed."), b + 3, b + 80);
  FileCompletedLabel->hide();
  FileWaitLabel =
      MakeLabel(d, FileTabSheet, "FileWaitLabel", QStringLiteral("Generating..."), b + 3, b + 80);
  FileWaitLabel->hide();
  // The completion text wraps in the room left of the format labels, so a long count never
  // runs under them.
  for (QLabel* label : {FileCompletedLabel, FileWaitLabel}) {
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(label->x(), label->y(), OutFileEndingsLabel->x() - d.X(8) - label->x(),
                       3 * label->fontMetrics().lineSpacing());
  }
  // A style may draw the name box and the lists higher than designed: the row under the box
  // and each list keep a gap to what is above them, the labels beside them moving along.
  {
    const int gap = d.Y(3);
    const auto lower = [](std::initializer_list<QWidget*> controls, int dy) {
      if (dy > 0)
        for (QWidget* w : controls) w->move(w->x(), w->y() + dy);
    };
    lower({BrowseButton, ExploreButton, ViewOutputFileButton, OutFileFormatLabel,
           OutFileFormatComboBox, OutFileEndingsLabel, OutFileEndingsComboBox, OutFileRowsLabel,
           OutFileRowsComboBox, FileCompletedLabel, FileWaitLabel},
          OutputFileEdit->geometry().bottom() + 1 + gap -
              std::min({BrowseButton->y(), ExploreButton->y(), ViewOutputFileButton->y(),
                        OutFileFormatComboBox->y()}));
    lower({OutFileEndingsLabel, OutFileEndingsComboBox, OutFileRowsLabel, OutFileRowsComboBox},
          OutFileFormatComboBox->geometry().bottom() + 1 + gap - OutFileEndingsComboBox->y());
    lower({OutFileRowsLabel, OutFileRowsComboBox},
          OutFileEndingsComboBox->geometry().bottom() + 1 + gap - OutFileRowsComboBox->y());
  }
  ResultPages->addTab(FileTabSheet, PageCaption(gmFile));

  // "SQL Insert"
  SQLTabSheet = new QWidget;
  SQLTabSheet->setObjectName(QStringLiteral("SQLTabSheet"));
  auto* sqlLayout = new QVBoxLayout(SQLTabSheet);
  sqlLayout->setContentsMargins(border, border, border, border);
  sqlLayout->setSpacing(0);
  SQLOptionsPanel = new QWidget(SQLTabSheet);
  SQLOptionsPanel->setObjectName(QStringLiteral("SQLOptionsPanel"));
  SQLTableNameLabel =
      MakeLabel(d, SQLOptionsPanel, "SQLTableNameLabel", QStringLiteral("Table Name:"), 0, 3);
  SQLTableNameEdit = Place(d, new QLineEdit(SQLOptionsPanel), "SQLTableNameEdit", 66, 0, 121, 21);
  SQLEscapeNamesCheckBox =
      Fit(Place(d, new QCheckBox(QStringLiteral("Escape Table and Column Names"), SQLOptionsPanel),
                "SQLEscapeNamesCheckBox", 1, 27, 185, 17));
  SQLQuotesLabel = MakeLabel(d, SQLOptionsPanel, "SQLQuotesLabel", QStringLiteral("using"), 21, 53);
  SQLQuotesComboBox =
      Place(d, new QComboBox(SQLOptionsPanel), "SQLQuotesComboBox", 52, 50, 105, 21);
  // The quoting styles; whether names are quoted at all is SQLEscapeNamesCheckBox.
  SQLQuotesComboBox->addItems(ChoiceItems(kSQLNameQuotingChoices));
  Fit(SQLQuotesComboBox);
  SQLCreateTableCheckBox =
      Fit(Place(d, new QCheckBox(QStringLiteral("CREATE TABLE when missing"), SQLOptionsPanel),
                "SQLCreateTableCheckBox", 230, 2, 200, 17));
  SQLTransactionCheckBox = Fit(
      Place(d, new QCheckBox(QStringLiteral("One transaction (BEGIN ... COMMIT)"), SQLOptionsPanel),
            "SQLTransactionCheckBox", 230, 27, 220, 17));
  SQLBatchRowsLabel = MakeLabel(d, SQLOptionsPanel, "SQLBatchRowsLabel",
                                QStringLiteral("Rows per INSERT:"), 231, 53);
  SQLBatchRowsSpinBox =
      Fit(Place(d, new QSpinBox(SQLOptionsPanel), "SQLBatchRowsSpinBox", 330, 50, 80, 21));
  SQLBatchRowsSpinBox->setRange(1, 1000000);
  SQLBatchRowsSpinBox->setValue(1);
  // The right-hand options start after the widest control on the left.
  {
    const int left =
        std::max({SQLTableNameEdit->geometry().right(), SQLEscapeNamesCheckBox->geometry().right(),
                  SQLQuotesComboBox->geometry().right()}) +
        1 + d.X(12);
    const int dx = std::max(0, left - SQLCreateTableCheckBox->x());
    for (QWidget* w :
         std::initializer_list<QWidget*>{SQLCreateTableCheckBox, SQLTransactionCheckBox,
                                         SQLBatchRowsLabel, SQLBatchRowsSpinBox})
      w->move(w->x() + dx, w->y());
    KeepApart({SQLBatchRowsLabel, SQLBatchRowsSpinBox}, d.X(4));
  }
  SQLStatementsLabel = MakeLabel(d, SQLOptionsPanel, "SQLStatementsLabel",
                                 QStringLiteral("SQL Insert Statements:"), 3, 86);
  SQLCompletedLabel =
      MakeLabel(d, SQLOptionsPanel, "SQLCompletedLabel", QStringLiteral("Completed."), 122, 86);
  SQLCompletedLabel->hide();
  SQLWaitLabel =
      MakeLabel(d, SQLOptionsPanel, "SQLWaitLabel", QStringLiteral("Generating..."), 122, 86);
  SQLWaitLabel->hide();
  // With a font wider than the designed one the caption would run into the result.
  for (QLabel* label : {SQLCompletedLabel, SQLWaitLabel})
    label->move(std::max(label->x(),
                         SQLStatementsLabel->x() + SQLStatementsLabel->sizeHint().width() + d.X(6)),
                label->y());
  SQLOptionsPanel->setFixedHeight(
      std::max(d.Y(105), SQLStatementsLabel->geometry().bottom() + 1 + d.Y(6)));
  sqlLayout->addWidget(SQLOptionsPanel);
  SQLMemo = new TListViewEx(SQLTabSheet);
  SQLMemo->setObjectName(QStringLiteral("SQLMemo"));
  SQLMemo->SetShowColumnHeaders(false);
  SQLMemo->AddColumn(u"Line", d.X(200));
  SQLMemo->setTextElideMode(Qt::ElideNone);
  sqlLayout->addWidget(SQLMemo, 1);
  SQLButtonPanel = new QWidget(SQLTabSheet);
  SQLButtonPanel->setObjectName(QStringLiteral("SQLButtonPanel"));
  SaveSQLButton = Fit(Place(d, new QPushButton(QStringLiteral("Save to file..."), SQLButtonPanel),
                            "SaveSQLButton", 0, 6, 105, 25));
  SQLButtonPanel->setFixedHeight(SaveSQLButton->geometry().bottom() + 1 + d.Y(6));
  sqlLayout->addWidget(SQLButtonPanel);
  ResultPages->addTab(SQLTabSheet, PageCaption(gmSQL));
  ResultPages->setCurrentIndex(pgList);

  // Bottom.
  CopyrightLabel = MakeLabel(d, this, "CopyrightLabel", QStringLiteral("Copyright"), 16, 650);
  LinkLabel =
      Place(d, new TClickLabel(QStringLiteral("Quorvane on the web"), this), "LinkLabel", 16, 669);
  LinkLabel->setCursor(Qt::PointingHandCursor);
  LinkLabel->setAlignment(Qt::AlignCenter);
  EditionLabel = MakeLabel(d, this, "EditionLabel", QStringLiteral("Edition"), 16, 688);
  CloseButton = Fit(
      Place(d, new QPushButton(QStringLiteral("&Close"), this), "CloseButton", 1049, 666, 81, 32));
  CloseButton->move(ResultPages->geometry().right() + 1 - CloseButton->width(), CloseButton->y());
  DataSetButton = Fit(Place(d, new QPushButton(QStringLiteral("D&ata Set..."), this),
                            "DataSetButton", 960, 666, 81, 32));
  DataSetButton->setToolTip(QStringLiteral("Several related tables made in one run"));
  HelpButton =
      Fit(Place(d, new QPushButton(QStringLiteral("Help"), this), "HelpButton", 870, 666, 81, 32));
  HelpButton->setToolTip(QStringLiteral("The pattern language and every tag, with examples (F1)"));

  ResultMenu = new QMenu(this);
  ResultMenu->setObjectName(QStringLiteral("ResultMenu"));

  FitLabelBefore(RowsLabel, RowsEdit);
  FitLabelBefore(SeedLabel, SeedEdit);
  FitLabelBefore(DelimiterLabel, DelimiterEdit);
  FitLabelBefore(QuoteCharLabel, QuoteEdit);
  FitLabelBefore(SQLTableNameLabel, SQLTableNameEdit);
  FitLabelBefore(SQLQuotesLabel, SQLQuotesComboBox);
  FitLabelBefore(SQLBatchRowsLabel, SQLBatchRowsSpinBox);

  // The page control is as wide as its widest page needs, and the output file name runs to
  // the page's right border.
  {
    const int fileRight = ViewOutputFileButton->geometry().right() + 1;
    int panelRight = 0;
    for (QWidget* w :
         SQLOptionsPanel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      panelRight = std::max(panelRight, w->geometry().right() + 1);
    // The page control's frame around a page, generously.
    const int paneFrame = d.X(8);
    const int needed = std::max(fileRight + d.X(13), panelRight + 2 * border) + paneFrame;
    if (needed > ResultPages->width()) {
      const int grow = needed - ResultPages->width();
      ResultPages->resize(ResultPages->width() + grow, ResultPages->height());
      CloseButton->move(CloseButton->x() + grow, CloseButton->y());
      resize(width() + grow, height());
    }
    OutputFileEdit->resize(fileRight - OutputFileEdit->x(),
                           std::max(OutputFileEdit->height(), OutputFileEdit->sizeHint().height()));
    FFileAnchors = new TAnchors(FileTabSheet, QSize(fileRight + d.X(13), 0));
    FFileAnchors->Add(OutputFileEdit, akLeft | akTop | akRight);
  }

  // Data Set... stands left of Close.
  DataSetButton->move(CloseButton->x() - d.X(8) - DataSetButton->width(), CloseButton->y());
  HelpButton->move(DataSetButton->x() - d.X(8) - HelpButton->width(), CloseButton->y());

  // The left column's places at the design size; ArrangeLeftColumn shares height changes
  // between the two memos.
  FDesignHeight = height();
  FColumnsTop = ColumnsMemo->y();
  FColumnsHeight = ColumnsMemo->height();
  FWarningsHeight = d.Y(kWarningsHeight);
  FMacroTop = MacroMemo->y();
  FMacroHeight = MacroMemo->height();
  FMacroMinHeight = d.Y(kMacroMemoMinHeight);
  FColumnSetControls.clear();
  for (QWidget* w : std::initializer_list<QWidget*>{
           StoredColumnsLabel, ColumnsNameEdit, ColumnsSaveButton, ColumnsListBox,
           ColumnsLoadButton, ColumnsDeleteButton, MacroTagsLabel})
    FColumnSetControls.emplace_back(w, w->geometry());
  // Shrunk, the window keeps every control readable and the macro memo a few lines high.
  setMinimumSize(width(), height() - (FMacroHeight - d.Y(kMacroMemoMinHeight)));

  FAnchors = new TAnchors(this, size());
  FAnchors->Add(RotateLinesLabel, akLeft | akBottom);
  FAnchors->Add(RotateAsPatternsCheckBox, akLeft | akBottom);
  FAnchors->Add(RotateMemo, akLeft | akBottom);
  FAnchors->Add(PredefinedTagsMemo, akLeft | akTop | akBottom);
  FAnchors->Add(ResultPages, akLeft | akTop | akRight | akBottom);
  FAnchors->Add(CopyrightLabel, akLeft | akBottom);
  FAnchors->Add(LinkLabel, akLeft | akBottom);
  FAnchors->Add(EditionLabel, akLeft | akBottom);
  FAnchors->Add(CloseButton, akRight | akBottom);
  FAnchors->Add(DataSetButton, akRight | akBottom);
  FAnchors->Add(HelpButton, akRight | akBottom);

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

  ApplyThemeColors();
}

void TMainForm::ArrangeLeftColumn() {
  if (FDesignHeight == 0) return;
  // Growth is shared by the two memos; shrinking takes from the macro memo alone.
  const int dy = height() - FDesignHeight;
  const int columnsGrowth = dy > 0 ? dy / 2 : 0;
  const int macroGrowth = dy - columnsGrowth;
  const int columnsHeight = FColumnsHeight + columnsGrowth;
  const bool warnings = !PatternWarningsLabel->isHidden();
  const int memoHeight = columnsHeight - (warnings ? FWarningsHeight : 0);
  ColumnsMemo->setGeometry(ColumnsMemo->x(), FColumnsTop, ColumnsMemo->width(), memoHeight);
  // The warnings take the bottom of the columns' room (under the memo when shown).
  PatternWarningsLabel->setGeometry(ColumnsMemo->x(),
                                    FColumnsTop + columnsHeight - FWarningsHeight + 2,
                                    ColumnsMemo->width(), FWarningsHeight - 2);
  // The live preview comes next, taking its height from the macro memo down to the memo's least.
  const int previewRoom = LivePreview->IsActive()
                              ? std::clamp(FMacroHeight + macroGrowth - FMacroMinHeight, 0,
                                           LivePreview->PreferredHeight() + 4)
                              : 0;
  LivePreview->setGeometry(ColumnsMemo->x(), FColumnsTop + columnsHeight + 4, ColumnsMemo->width(),
                           std::max(previewRoom - 4, 0));
  LivePreview->setVisible(previewRoom > 4);
  for (const auto& [w, design] : FColumnSetControls)
    w->move(design.x(), design.y() + columnsGrowth + previewRoom);
  MacroMemo->setGeometry(MacroMemo->x(), FMacroTop + columnsGrowth + previewRoom,
                         MacroMemo->width(), std::max(FMacroHeight + macroGrowth - previewRoom, 1));
}

void TMainForm::ApplyThemeColors() {
  LinkLabel->setStyleSheet(LinkStyleSheet(palette(), false));
  PatternWarningsLabel->setStyleSheet(WarningStyleSheet(palette()));
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  TVForm::resizeEvent(event);
  ArrangeLeftColumn();
}

void TMainForm::changeEvent(QEvent* event) {
  TVForm::changeEvent(event);
  if (IsPaletteChange(event->type()) && PatternWarningsLabel) ApplyThemeColors();
}
