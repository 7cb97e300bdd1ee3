// TViewCSVFileForm: shows the first lines of a delimited file as a table, one column per
// field, the first line optionally as the column names, a row number in front and a row
// limit the user can change. Created once and shown modally as often as needed, over the
// window that opens it; the row limit lasts as long as the program runs.
//
//   viewer.Execute(u"Output File", fileName, /*NoHeader=*/false, mainWindow);   // modal
#pragma once

#include <memory>

#include "ui/PreviewTable.h"
#include "ui/VForm.h"

class QCheckBox;
class QLabel;
class QPushButton;
class TClickLabel;
class TListViewEx;
struct TListItem;

class TViewCSVFileForm : public TVForm {
  Q_OBJECT

 public:
  explicit TViewCSVFileForm(QWidget* parent = nullptr);
  ~TViewCSVFileForm() override;

  // Shows FileName modally, centred over AOwner when one is given; returns when the window
  // closes.
  void Execute(const rtl::String& Title, const rtl::String& FileName, bool NoHeader,
               QWidget* AOwner = nullptr);
  // The part of Execute before the window is shown (the file loads when it is shown).
  void Prepare(const rtl::String& Title, const rtl::String& FileName, bool NoHeader);

  // Handlers (public so the window's behaviour can be driven as the user would).
  void RefreshSourceViewButtonClick();
  void NoHeaderCheckBoxClick();
  void OpenFileButtonClick();
  void MaxRowsLabelClick();
  void CloseButtonClick();

  // --- Controls (object names as the control names) ------------------------------------
  TListViewEx* SourceView = nullptr;               // the table of the file's lines
  QPushButton* RefreshSourceViewButton = nullptr;  // "Refresh"
  QCheckBox* NoHeaderCheckBox = nullptr;           // "No Header"
  QPushButton* OpenFileButton = nullptr;           // "Open File..."
  QLabel* RowsLabel = nullptr;                     // the number after "Rows:"
  TClickLabel* MaxRowsLabel = nullptr;             // the link after "Max. View Rows:"
  QLabel* ReadTimeLabel = nullptr;                 // the number after "Read Time (sec.):"
  QPushButton* CloseButton = nullptr;              // "Close"

  // --- Not called by the program ------------------------------------------------------
  // For tests that drive the window or look at it from outside.
  int32_t PreviewMaxLines() const { return FPreviewMaxLines; }
  void SetPreviewMaxLines(int32_t value) { FPreviewMaxLines = value; }
  const rtl::String& PreviewFileName() const { return FPreviewFileName; }
  const rtl::String& PreviewStatus() const { return FTable.Status(); }
  bool PreviewEof() const { return !FTable.OpenEnd(); }
  // The data lines read (the header line is not one), their column names and widths.
  const TPreviewTable& Preview() const { return FTable; }

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void FormShow();
  void RefreshSourceView(const rtl::String& FileName, bool NoHeader);
  bool LoadPreview(const rtl::String& FileName, bool NoHeader);
  void SetNoHeaderClickAttached(bool attached);

  rtl::String FTitle;
  rtl::String FPreviewFileName;
  int32_t FPreviewMaxLines = 1000;
  TPreviewTable FTable;
  bool FNoHeaderClickAttached = false;
};
