// TViewCSVFileForm: shows the first lines of a delimited file as a table, one column per
// field, the first line optionally as the column names, a row number in front and a row
// limit the user can change. Created once and shown modally as often as needed; the row
// limit lasts as long as the program runs.
//
//   viewer.Execute(u"Output File", fileName, /*NoHeader=*/false);   // modal
#pragma once

#include <memory>

#include "containers/uIntList.h"
#include "rtl/StringList.h"
#include "textio/uCSVParser.h"
#include "ui/VFormUnit.h"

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

  // Shows FileName modally; returns when the window closes.
  void Execute(const rtl::String& Title, const rtl::String& FileName, bool NoHeader);
  // The part of Execute before the window is shown (the file loads when it is shown).
  void Prepare(const rtl::String& Title, const rtl::String& FileName, bool NoHeader);

  int32_t PreviewMaxLines() const { return FPreviewMaxLines; }
  void SetPreviewMaxLines(int32_t value) { FPreviewMaxLines = value; }
  const rtl::String& PreviewFileName() const { return FPreviewFileName; }
  const rtl::String& PreviewStatus() const { return FPreviewStatus; }
  bool PreviewEof() const { return FPreviewEof; }
  const rtl::TStringList& PreviewLines() const { return FPreviewLines; }
  const rtl::TStringList& PreviewColumns() const { return FPreviewColumns; }
  const TIntList& PreviewColumnWidths() const { return FPreviewColumnWidths; }

  // Handlers (public so the window's behaviour can be driven as the user would).
  void RefreshSourceViewButtonClick();
  void NoHeaderCheckBoxClick();
  void OpenFileButtonClick();
  void MaxRowsLabelClick();
  void CloseButtonClick();

  TListViewEx* SourceView;
  QPushButton* RefreshSourceViewButton;
  QCheckBox* NoHeaderCheckBox;
  QPushButton* OpenFileButton;
  QLabel* RowsLabel;
  TClickLabel* MaxRowsLabel;
  QLabel* ReadTimeLabel;
  QPushButton* CloseButton;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void RefreshSourceView(const rtl::String& FileName, bool NoHeader);
  bool LoadPreview(const rtl::String& FileName, bool NoHeader);
  void SourceViewData(TListItem& Item);
  void SetNoHeaderClickAttached(bool attached);

  rtl::String FTitle;
  rtl::String FPreviewFileName;
  int32_t FPreviewMaxLines = 1000;
  rtl::TStringList FPreviewLines;
  rtl::TStringList FPreviewColumns;
  TIntList FPreviewColumnWidths;
  rtl::String FPreviewStatus;
  bool FPreviewEof = false;
  std::unique_ptr<TCSVParser> FCSVParser;
  bool FNoHeaderClickAttached = false;
};
