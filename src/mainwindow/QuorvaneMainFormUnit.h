// TQuorvaneMainForm: the program's main window. It holds every input of a generation run,
// the three result pages (a virtual table and line view, a file, SQL statements), the
// progress display, and the stored column sets. Generate runs the rows on a worker thread
// (through TGenerateRun) while the window keeps handling input; the inputs are loaded from
// the settings file at start and saved at every Generate and when the window goes.
//
//   TQuorvaneMainForm form(&viewer);  form.show();  app.exec();
#pragma once

#include <functional>
#include <memory>

#include "containers/uIntList.h"
#include "rtl/StringList.h"
#include "run/GenerateInputs.h"
#include "run/RowWriter.h"
#include "textio/LineStore.h"
#include "ui/VFormUnit.h"

class QAbstractListModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QSpinBox;
class QPushButton;
class QTabBar;
class QTabWidget;
class QTimer;
class QWidget;

class TAnchors;
class TClickLabel;
class TCSVParser;
class TGenerateRun;
class TListViewEx;
class TMsgEvent;
class TProfileView;
class TProgress;
class TQtButton;
class TQtLabel;
class TQtProgressBar;
class TQtProgressHost;
class TQuorvane;
class TStoredSettingsList;
class TTextWidthMeter;
class TViewCSVFileForm;
struct TListItem;

// Scheme and host of the product page the link label opens.
inline constexpr char kProductSite[] = "https://www.quorvane.com";
inline constexpr char kProductPagePath[] = "/qvrn.php?referer=qvrn_64";

class TQuorvaneMainForm : public TVForm {
  Q_OBJECT

 public:
  // AViewer: the file viewer "View Output File..." opens (may be null: none is opened).
  explicit TQuorvaneMainForm(TViewCSVFileForm* AViewer = nullptr, QWidget* parent = nullptr);
  ~TQuorvaneMainForm() override;

  // The window's inputs as one record, and back.
  TGenerateInputs ReadInputs() const;
  void WriteInputs(const TGenerateInputs& AInputs);

  void SetViewer(TViewCSVFileForm* AViewer) { FViewer = AViewer; }
  bool IsRunning() const;
  TMsgEvent& CompleteEvent() { return *FCompleteEvent; }
  TProgress& Progress() { return *FProgress; }
  const TLineStore& PreviewLines() const { return FPreviewLines; }
  const rtl::TStringList& PreviewColumnNames() const { return FPreviewColumnNames; }
  const TIntList& PreviewColumnWidths() const { return FPreviewColumnWidths; }
  TStoredSettingsList& StoredColumnsList() { return *FStoredColumnsList; }

  // --- Handlers ---------------------------------------------------------------------
  void GenerateButtonClick();
  void CloseButtonClick();
  void LinkLabelClick();
  void PageControl1Change();
  bool PageControl1Changing();
  void ResultTabSetChange(int NewTab);
  void Copy1Click();
  void Button2Click();
  void Button3Click();
  void BrowseButtonClick();
  void Button1Click();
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

  // --- Controls (object names as the control names) ------------------------------------
  QLabel* RegExpLabel;
  QPlainTextEdit* RegExpMemo;
  QLabel* PatternWarningsLabel;  // the pattern check's warnings; hidden when there are none
  QLabel* Label3;
  QLineEdit* ColumnsNameEdit;
  QPushButton* ColumnsSaveButton;
  QListView* ColumnsListBox;
  QPushButton* ColumnsLoadButton;
  QPushButton* ColumnsDeleteButton;
  QLabel* MacrosesLabel;
  QPlainTextEdit* MacroMemo;
  QLabel* Label5;
  QCheckBox* RotateRegExpCheckBox;
  QPlainTextEdit* RotateMemo;

  QLabel* RowsLabel;
  QLineEdit* RowsEdit;
  QLabel* DelimiterLabel;
  QLineEdit* DelimiterEdit;
  QLabel* Label2;
  QCheckBox* QuoteCheckBox;
  QLabel* Label4;
  QLineEdit* QuoteEdit;
  QCheckBox* HeadersCheckBox;
  QCheckBox* AliasSymbolCheckBox;
  QComboBox* AliasSymbolComboBox;
  QPushButton* GenerateButton;
  QPushButton* BreakButton;
  QProgressBar* ProgressBar1;
  QLabel* ElapsedTitleLabel;
  QLabel* ElapsedLabel;
  QLabel* ProcessedTitleLabel;
  QLabel* ProcessedLabel;
  QCheckBox* PredefinedMacrosesCheckBox;
  QPlainTextEdit* PMacroMemo;

  QTabWidget* PageControl1;
  QWidget* ListTabSheet;
  QWidget* Panel1;
  QLabel* ResultLabel;
  QWidget* Panel2;
  QPushButton* Button2;
  QTabBar* ResultTabSet;
  TListViewEx* ResultView;
  TListViewEx* ResultView2;
  TProfileView* ProfileView;  // the third result tab: the profile of the list
  QWidget* FileTabSheet;
  QLabel* Label1;
  QLineEdit* OutputFileEdit;
  QPushButton* BrowseButton;
  QPushButton* Button1;
  QLabel* Label6;
  QComboBox* OutFileFormatComboBox;
  QLabel* Label7;
  QComboBox* OutFileEndingsComboBox;
  QLabel* OutFileRowsLabel;
  QComboBox* OutFileRowsComboBox;     // "Delimited" or "JSON Lines"
  QPushButton* ViewOutputFileButton;
  QLabel* FileCompletedLabel;
  QLabel* FileWaitLabel;
  QWidget* SQLTabSheet;
  QWidget* Panel4;
  QLabel* Label9;
  QLineEdit* SQLTableNameEdit;
  QCheckBox* SQLEscapeNamesCheckBox;
  QLabel* Label11;
  QComboBox* SQLQuotesComboBox;
  QCheckBox* SQLCreateTableCheckBox;  // CREATE TABLE first
  QCheckBox* SQLTransactionCheckBox;  // BEGIN ... COMMIT around the statements
  QLabel* SQLBatchRowsLabel;
  QSpinBox* SQLBatchRowsSpinBox;      // rows per INSERT statement
  QLabel* Label8;
  QLabel* SQLCompletedLabel;
  QLabel* SQLWaitLabel;
  QWidget* Panel3;
  QPushButton* Button3;
  QPlainTextEdit* SQLMemo;

  QLabel* CopyrightLabel;
  TClickLabel* LinkLabel;
  QLabel* EditionLabel;
  QPushButton* CloseButton;

  QMenu* PopupMenu1;

 signals:
  // Emitted when a run has ended and its result is shown (also after a refusal or error).
  void RunFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void FormCreate();
  void FormDestroy();
  void LoadSettings();
  void SaveSettings();
  void ShowError(const rtl::String& AMessage);
  void ResultViewData(TListItem& Item);
  void ResultView2Data(TListItem& Item);
  void GetSelectedListLines(rtl::TStringList& List);
  void GetSelectedTextLines(rtl::TStringList& List);
  void MeasureCollectedLines(int AFirst);
  void UpdateColumnsListBox();
  // Asks for a file name and hands it to ASave; false when cancelled or the save failed.
  bool SaveLinesDialog(const std::function<void(const rtl::String&)>& ASave, bool ASql);

  TViewCSVFileForm* FViewer;
  std::unique_ptr<TQtProgressHost> FProgressHost;
  std::unique_ptr<TProgress> FProgress;
  std::unique_ptr<TQuorvane> FQuorvane;
  bool FPreviewHeader = false;
  TLineStore FPreviewLines;
  rtl::TStringList FPreviewColumnNames;
  TIntList FPreviewColumnWidths;
  rtl::String FPreviewStatus;
  std::unique_ptr<TCSVParser> FCSVParser;
  std::unique_ptr<TMsgEvent> FCompleteEvent;
  std::unique_ptr<TStoredSettingsList> FStoredColumnsList;
  std::unique_ptr<TTextWidthMeter> FWidthMeter;

  std::unique_ptr<TGenerateRun> FRun;
  bool FCloseRequested = false;
  TListViewEx* FPopupSource = nullptr;
  QAbstractListModel* FColumnsListModel = nullptr;
  TAnchors* FAnchors = nullptr;
  TAnchors* FFileAnchors = nullptr;
  QTimer* FPatternCheckTimer = nullptr;

  std::unique_ptr<TQtProgressBar> FProgressBarAdapter;
  std::unique_ptr<TQtButton> FBreakButtonAdapter;
  std::unique_ptr<TQtLabel> FElapsedTitleAdapter, FElapsedAdapter, FProcessedTitleAdapter,
      FProcessedAdapter;
};
