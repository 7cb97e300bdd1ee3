// TMainForm: the program's main window. It holds every input of a generation run,
// the three result pages (a virtual table and line view, a file, SQL statements), the
// progress display, and the stored column sets. Generate hands the inputs to a
// TRunController, which starts the rows on a worker thread and finishes the run from the
// event loop when the worker is done, also while a dialog is open; the window follows the
// run's state and shows its end. The inputs are loaded from the settings file at start and
// saved at every Generate and when the window goes.
//
// The controls and their places are made in MainFormLayout.cpp, the result views are served
// in MainFormResultViews.cpp, the actions on files are in MainFormFileActions.cpp, the
// stored column sets in MainFormColumnSets.cpp, Infer Columns... in MainFormInfer.cpp and the
// Profile tab's comparison with the original in MainFormCompare.cpp; this file's .cpp holds
// the rest of the behaviour.
//
//   TMainForm form(&viewer);  form.show();  app.exec();
#pragma once

#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QPointer>
#include <QRect>
#include <QString>

#include "mainwindow/RunController.h"
#include "profile/DataProfile.h"
#include "run/GenerateInputs.h"
#include "run/GenerateRows.h"
#include "textio/LineStore.h"
#include "ui/VForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QProgressBar;
class QShortcut;
class QSpinBox;
class QPushButton;
class QTabBar;
class QTabWidget;
class QTimer;
class QBoxLayout;
class QVBoxLayout;
class QWidget;

class TClickLabel;
class TDesktopLauncher;
class TLivePreview;
class TPatternHelpWindow;
class TListViewEx;
class TMemo;
class TMsgEvent;
class TPreviewTable;
class TProfileView;
class TProgress;
class TQtButton;
class TQtLabel;
class TQtProgressBar;
class TQtProgressHost;
class TStoredSettingsList;
class TViewCSVFileForm;
class TDataSetForm;
class TVirtualListModel;
struct TListItem;
namespace rtl {
class TStringList;
}

// The result pages of ResultPages, in their order; the active one picks the run's mode.
constexpr int pgList = 0;  // "Result List"
constexpr int pgFile = 1;  // "Result File"
constexpr int pgSQL = 2;   // "SQL Insert"

// Scheme and host of the product page the link label opens.
inline constexpr char kProductSite[] = "https://www.quorvane.com";
inline constexpr char kProductPagePath[] = "/qvrn.php?referer=qvrn_64";

class TMainForm : public TVForm {
  Q_OBJECT

 public:
  // AViewer: the file viewer "View Output File..." opens (may be null: none is opened).
  explicit TMainForm(TViewCSVFileForm* AViewer = nullptr, QWidget* parent = nullptr);
  ~TMainForm() override;

  // The window's inputs as one record, and back.
  TGenerateInputs ReadInputs() const;
  void WriteInputs(const TGenerateInputs& AInputs);

  void SetViewer(TViewCSVFileForm* AViewer) { FViewer = AViewer; }

  // --- Handlers ---------------------------------------------------------------------
  void GenerateButtonClick();
  void CloseButtonClick();
  // Shows the Data Set window (made at the first click).
  void DataSetButtonClick();
  TDataSetForm* DataSetWindow() const { return FDataSetForm; }
  // Asks for a file (delimited, JSON Lines or SQLite; in a database of several tables, for
  // one of them) and fills the columns box and the row count with what InferColumnsFrom
  // infers from it.
  void InferButtonClick();
  // Reads the table (ATable of an SQLite file; empty for a file of one table) on a thread of
  // its own, the button greyed out, and then puts its inferred columns into the columns box
  // and its row count into the rows box, or shows why it could not be read. Emits
  // ColumnsInferred when done.
  void InferColumnsFrom(const QString& APath, const QString& ATable);
  // The table the columns came from (a file, or ATable of an SQLite file; an empty APath:
  // none). The Profile page then compares its profile with the generated data's, read again
  // on a thread of its own when the file changed since it was read. Infer Columns... sets it;
  // loading a stored column set or emptying the columns box drops it.
  void SetOriginalSource(const QString& APath, const QString& ATable);
  const QString& OriginalPath() const { return FOriginalPath; }
  // Shows the pattern help (made at the first call), as F1 does.
  void HelpButtonClick();
  TPatternHelpWindow* HelpWindow() const { return FHelpWindow; }
  // Puts ALine into the columns box as a line of its own where the cursor is: before the
  // cursor's line when the cursor starts it, after it otherwise.
  void InsertColumnLine(const QString& ALine);
  void LinkLabelClick();
  void ResultPagesChange();
  bool ResultPagesChanging();
  void ResultTabSetChange(int NewTab);
  void CopyActionClick();
  void SaveListButtonClick();
  void SaveSQLButtonClick();
  void BrowseButtonClick();
  void ExploreButtonClick();
  void ViewOutputFileButtonClick();
  void ListMemoChange();
  void ColumnsNameEditChange();
  void ColumnsListBoxClick();
  void ColumnsSaveButtonClick();
  void ColumnsLoadButtonClick();
  void ColumnsDeleteButtonClick();
  // Runs the pattern check on the inputs and shows its warnings under the columns (the
  // inputs' changes call it after a short pause).
  void UpdatePatternWarnings();
  // Copies the selected rows of one result view (as Ctrl+C in it does).
  void CopySelectedRows(TListViewEx& AView);

  // --- List-mode preview ------------------------------------------------------------
  void ClearPreview();
  void MeasurePreviewLine(const rtl::String& Line);
  void ShowPreview();

  // --- Controls (object names as the control names; captions in quotes) ----------------
  // Left column: columns, stored column sets, macro tags, rotate lists.
  QLabel* ColumnsLabel = nullptr;  // "Columns (ColumnName=RegExp):"
  TMemo* ColumnsMemo = nullptr;    // the column definitions, one per line
  QLabel* PatternWarningsLabel =
      nullptr;  // the pattern check's warnings; hidden when there are none
  QCheckBox* LivePreviewCheckBox = nullptr;       // "Preview" (beside the columns' caption)
  TLivePreview* LivePreview = nullptr;            // the first rows of the inputs, under the columns
  QLabel* StoredColumnsLabel = nullptr;           // "Save, Load or Delete stored Columns:"
  QLineEdit* ColumnsNameEdit = nullptr;           // the name of a stored column set
  QPushButton* ColumnsSaveButton = nullptr;       // "Save"
  QListView* ColumnsListBox = nullptr;            // the stored column sets
  QPushButton* ColumnsLoadButton = nullptr;       // "Load"
  QPushButton* ColumnsDeleteButton = nullptr;     // "Delete"
  QLabel* MacroTagsLabel = nullptr;               // "RegExp Macro Tags (TagName=RegExp):"
  TMemo* MacroMemo = nullptr;                     // the macro tags
  QLabel* RotateLinesLabel = nullptr;             // "Rotate Lines (TagName=FilePath):"
  QCheckBox* RotateAsPatternsCheckBox = nullptr;  // "Regular Expressions"
  TMemo* RotateMemo = nullptr;                    // the rotate lists

  // Middle column: run options, Generate, progress, predefined tags.
  QLabel* RowsLabel = nullptr;               // "Rows:"
  QLineEdit* RowsEdit = nullptr;             // the number of rows
  QLabel* SeedLabel = nullptr;               // "Seed:"
  QLineEdit* SeedEdit = nullptr;             // the run's seed; empty: one from the clock
  QLabel* DelimiterLabel = nullptr;          // "Delimiter:"
  QLineEdit* DelimiterEdit = nullptr;        // the column delimiter
  QLabel* DelimiterHintLabel = nullptr;      // "Use ^t for TAB"
  QCheckBox* QuoteCheckBox = nullptr;        // "Quoted Columns"
  QLabel* QuoteCharLabel = nullptr;          // "Quote Char:"
  QLineEdit* QuoteEdit = nullptr;            // the quote character
  QCheckBox* HeadersCheckBox = nullptr;      // "Output Header"
  QCheckBox* AliasSymbolCheckBox = nullptr;  // "Don't output Columns that start with:" (beside it)
  QComboBox* AliasSymbolComboBox = nullptr;  // the alias symbol, "@" or "#"
  QPushButton* GenerateButton = nullptr;     // "Generate List >>" or "Generate File >>"
  QPushButton* BreakButton = nullptr;        // "Break"
  QProgressBar* RunProgressBar = nullptr;    // the run's progress
  QLabel* ElapsedTitleLabel = nullptr;       // "Elapsed Time:"
  QLabel* ElapsedLabel = nullptr;            // the elapsed time, "0:00:00"
  QLabel* ProcessedTitleLabel = nullptr;     // "Generated Rows:"
  QLabel* ProcessedLabel = nullptr;          // the rows generated so far
  QCheckBox* PredefinedTagsCheckBox = nullptr;  // "Predefined Macro Tags:"
  TMemo* PredefinedTagsMemo = nullptr;          // the predefined tags (read-only)

  // Right: the page control and its three pages.
  QTabWidget* ResultPages = nullptr;            // pages "Result List", "Result File", "SQL Insert"
  QWidget* ListTabSheet = nullptr;              // "Result List"
  QWidget* ListHeaderPanel = nullptr;           // holds ResultLabel
  QLabel* ResultLabel = nullptr;                // "Result list (N):"
  QWidget* ListButtonPanel = nullptr;           // holds SaveListButton
  QPushButton* SaveListButton = nullptr;        // "Save to file..." (the list's lines)
  QTabBar* ResultTabSet = nullptr;              // tabs "List" and "Text"
  TListViewEx* ResultView = nullptr;            // the table ("List")
  TListViewEx* ResultTextView = nullptr;        // the lines as written ("Text")
  TProfileView* ProfileView = nullptr;          // the profile of the list ("Profile")
  QWidget* FileTabSheet = nullptr;              // "Result File"
  QLabel* OutputFileLabel = nullptr;            // "Output File:"
  QLineEdit* OutputFileEdit = nullptr;          // the output file name
  QPushButton* BrowseButton = nullptr;          // "Browse..."
  QPushButton* ExploreButton = nullptr;         // "Explore to file"
  QLabel* OutFileFormatLabel = nullptr;         // "Format:"
  QComboBox* OutFileFormatComboBox = nullptr;   // "UTF-8 without BOM" or "UTF-8"
  QLabel* OutFileEndingsLabel = nullptr;        // "Line Endings:"
  QComboBox* OutFileEndingsComboBox = nullptr;  // "Windows" or "Unix"
  QLabel* OutFileRowsLabel = nullptr;           // "Rows as:"
  QComboBox* OutFileRowsComboBox = nullptr;     // "Delimited" or "JSON Lines"
  QPushButton* ViewOutputFileButton = nullptr;  // "View Output File..."
  QLabel* FileCompletedLabel = nullptr;         // "Completed. N rows generated."
  QLabel* FileWaitLabel = nullptr;              // "Generating..."
  QWidget* SQLTabSheet = nullptr;               // "SQL Insert"
  QWidget* SQLOptionsPanel = nullptr;           // holds the SQL options
  QLabel* SQLTableNameLabel = nullptr;          // "Table Name:"
  QLineEdit* SQLTableNameEdit = nullptr;        // the SQL table name
  QCheckBox* SQLEscapeNamesCheckBox = nullptr;  // "Escape Table and Column Names"
  QLabel* SQLQuotesLabel = nullptr;             // "using"
  QComboBox* SQLQuotesComboBox = nullptr;       // "Double Quotes", "Backticks" or "Square Brackets"
  QCheckBox* SQLCreateTableCheckBox = nullptr;  // "CREATE TABLE when missing"
  QCheckBox* SQLTransactionCheckBox = nullptr;  // "One transaction (BEGIN ... COMMIT)"
  QLabel* SQLBatchRowsLabel = nullptr;          // "Rows per INSERT:"
  QSpinBox* SQLBatchRowsSpinBox = nullptr;      // rows per INSERT statement
  QLabel* SQLStatementsLabel = nullptr;         // "SQL Insert Statements:"
  QLabel* SQLCompletedLabel = nullptr;          // "N SQL statements generated."
  QLabel* SQLWaitLabel = nullptr;               // "Generating..."
  QWidget* SQLButtonPanel = nullptr;            // holds SaveSQLButton
  QPushButton* SaveSQLButton = nullptr;         // "Save to file..." (the SQL statements)
  TListViewEx* SQLMemo = nullptr;               // the SQL statements, one line each (read-only)

  // Bottom.
  QLabel* CopyrightLabel = nullptr;      // "Copyright © 2013-..."
  TClickLabel* LinkLabel = nullptr;      // "Quorvane on the web"
  QLabel* EditionLabel = nullptr;        // "64-Bit Edition"
  QPushButton* CloseButton = nullptr;    // "Close"
  QPushButton* DataSetButton = nullptr;  // "Data Set..."
  QPushButton* InferButton = nullptr;    // "Infer Columns..."
  QPushButton* HelpButton = nullptr;     // "Help": the pattern help, as F1

  QMenu* ResultMenu = nullptr;  // the result views' menu: "Copy"

  // The place directly below the columns box (and its warnings) for a panel that belongs to
  // the columns: empty, it takes no room. A widget added here (PreviewPlace->addWidget(w))
  // shares the left column's height with the columns and macro boxes, as much as each.
  QVBoxLayout* PreviewPlace = nullptr;

  // --- Not called by the program ------------------------------------------------------
  // For tests and tools that drive the window or look at it from outside.

  // What "Explore to file" asks to show the output file (the desktop's file manager unless
  // replaced).
  void SetDesktopLauncher(std::unique_ptr<TDesktopLauncher> ALauncher);
  bool IsRunning() const;
  TProgress& Progress() { return *FProgress; }
  TMsgEvent& CompleteEvent() { return FRunController->CompleteEvent(); }
  TStoredSettingsList& StoredColumnsList() { return *FStoredColumnsList; }
  // The list run's table: its lines (header line first when written), names and widths.
  const TPreviewTable& Preview() const { return *FPreview; }
  const TLineStore& PreviewLines() const;
  const rtl::TStringList& PreviewColumnNames() const;
  const std::vector<int>& PreviewColumnWidths() const;
  // The statements of the last SQL run, one line each, as the SQL page shows them.
  const TLineStore& SQLLines() const { return FSQLLines; }
  // The memory the list and SQL pages may fill with a run's lines, instead of four fifths of
  // what the system has available (0: that again).
  void SetMemoryBudget(int64_t ABytes) { FMemoryBudget = ABytes; }
  int64_t MemoryBudget() const;

 signals:
  // Emitted when a run has ended and its result is shown (also after a refusal or error).
  void RunFinished();
  // Emitted when InferColumnsFrom has shown its columns or why there are none.
  void ColumnsInferred();
  // Emitted when the Profile page shows the comparison with the original, or why it cannot.
  void OriginalCompared();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // MainFormLayout.cpp: the controls and the layouts that place them, and the sizes that
  // follow the font.
  void CreateControls();
  void ApplyFontSizes();
  // Lays the left column out at once after the pattern warnings were shown or hidden.
  void ArrangeLeftColumn();
  // Shows the live preview in the left column (ALeft, to be placed in ARect) while it is on
  // and the column has room for its least height beyond the other boxes' least, as high as
  // that room allows up to the height it asks for; hides it otherwise, giving the room back.
  void FoldLivePreview(QBoxLayout& ALeft, const QRect& ARect);
  void ApplyThemeColors();

  // MainFormCompare.cpp: the original's profile beside the generated data's.
  // Shows the comparison on the Profile page when there is an original, the check box is on
  // and a list was generated: at once when the original's profile is known for the file as
  // it is now, after reading it on a thread of its own otherwise.
  void UpdateOriginalComparison();
  // What tells whether the original's file changed since its profile was taken.
  struct TFileStamp {
    bool Exists = false;
    QDateTime Modified;
    qint64 Size = -1;
    bool operator==(const TFileStamp&) const = default;
  };
  static TFileStamp StampOf(const QString& APath);
  // Keeps the original's profile read by Infer Columns... for the file as stamped.
  void KeepOriginalProfile(const TProfileReport& AReport, const TFileStamp& AStamp);

  void WireControls();
  void FormCreate();
  void FormDestroy();
  void LoadSettings();
  void SaveSettings();
  void ShowError(const rtl::String& AMessage);
  // Greys out Generate (and so fixes the page) from the start of a run to its end, and
  // enables it again: the run's state decides, never the button.
  void RunStateChanged(TRunState AState);
  // Shows how a run ended in the labels and boxes once Generate is enabled again.
  void FinishRun(const TRunEnd& AEnd);
  // Takes over the lines a list or SQL run collected and shows them, the progress bar busy.
  void ShowCollectedLines(TGenerateMode AMode);
  // Disables Generate for a run and remembers where the focus was.
  void DisableGenerate();
  // Enables Generate after a run and gives the focus back.
  void EnableGenerate();
  // Shows the progress bar as busy (no range) while the results are being shown, or hides
  // it.
  void ShowBusy(bool ABusy);
  void ResultView2Data(TListItem& Item);
  void SQLMemoData(TListItem& Item);
  // Greys out the "UTF-8" (with BOM) encoding while JSON Lines are chosen, choosing the one
  // without BOM instead.
  void OfferEncodingsForRows();
  // Shows the statements of FSQLLines in SQLMemo.
  void ShowSQLLines();
  // The lines behind the selected rows of AView, each followed by CR LF.
  QString SelectedLinesText(TListViewEx& AView) const;
  void MeasureCollectedLines(int AFirst);
  void UpdateColumnsListBox();
  // Selects the stored set named in the name box in the list, or nothing.
  void SelectNamedColumnSet();
  // Asks for a file name and hands it to ASave; false when cancelled or the save failed.
  bool SaveLinesDialog(const std::function<void(const rtl::String&)>& ASave, bool ASql);

  TViewCSVFileForm* FViewer;
  TDataSetForm* FDataSetForm = nullptr;       // a window of its own, a child of this one
  TPatternHelpWindow* FHelpWindow = nullptr;  // the same
  std::unique_ptr<std::thread> FInferThread;  // reads the table of InferColumnsFrom
  // The original: its place, its profile when known and the file's stamp it was taken at,
  // and the thread that reads it again.
  QString FOriginalPath, FOriginalTable;
  bool FHasOriginalProfile = false;
  TProfileReport FOriginalProfile;
  TFileStamp FOriginalStamp;
  std::unique_ptr<std::thread> FOriginalThread;
  bool FOriginalReading = false;
  std::unique_ptr<TQtProgressHost> FProgressHost;
  std::unique_ptr<TProgress> FProgress;
  bool FPreviewHeader = false;
  bool FListStoppedEarly = false;  // the list's run ended by Break
  std::unique_ptr<TPreviewTable> FPreview;
  TLineStore FSQLLines;
  std::unique_ptr<TStoredSettingsList> FStoredColumnsList;
  std::unique_ptr<TDesktopLauncher> FLauncher;

  // The run: its state, its worker and its end (made after FProgress, gone before it).
  std::unique_ptr<TRunController> FRunController;
  // Where the keyboard focus was when Generate was pressed, and where Qt moved it when
  // Generate was disabled: the focus goes back after the run unless the user moved it.
  QPointer<QWidget> FFocusBeforeRun, FFocusDuringRun;
  bool FCloseRequested = false;
  int64_t FMemoryBudget = 0;
  bool FSyncingColumnSets = false;
  TListViewEx* FPopupSource = nullptr;
  TVirtualListModel* FColumnsListModel = nullptr;
  TClickLabel* FAliasCaption = nullptr;  // the alias box's caption, a wrapped label beside it
  bool FLivePreviewShows = false;        // the left column has room for the live preview
  QTimer* FPatternCheckTimer = nullptr;
  QShortcut* FBreakShortcut = nullptr;  // Esc: enabled while a run goes

  std::unique_ptr<TQtProgressBar> FProgressBarAdapter;
  std::unique_ptr<TQtButton> FBreakButtonAdapter;
  std::unique_ptr<TQtLabel> FElapsedTitleAdapter, FElapsedAdapter, FProcessedTitleAdapter,
      FProcessedAdapter;
};
