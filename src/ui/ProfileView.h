// TProfileView: the profile of a result list, one card per written column: its figures (rows,
// NULL share, distinct values, lengths, min and max), a small bar chart of its histogram
// (values for numbers, dates and times; lengths for text) and its most frequent values. The
// run fills Profile() on its worker thread while it makes the rows; ShowProfile draws the
// cards afterwards on the window's thread. Charts follow the palette, light or dark, also when
// it changes.
//
//   run.SetProfile(&view->Profile(), true);  ... run ...  view->ShowProfile();
#pragma once

#include <vector>

#include <QScrollArea>

#include "profile/DataProfile.h"

class QChart;
class QLabel;
class QVBoxLayout;

class TProfileView : public QScrollArea {
  Q_OBJECT

 public:
  explicit TProfileView(QWidget* parent = nullptr);
  ~TProfileView() override;

  // What the next run counts into (reset by the run to its columns).
  TDataProfile& Profile() { return FProfile; }
  // Draws the profile's figures: one card per column.
  void ShowProfile();
  // Removes the cards and forgets the figures.
  void Clear();

  const TProfileReport& Report() const { return FReport; }
  // The cards shown, one per column; their charts (one each, none for a column of NULLs).
  int CardCount() const { return static_cast<int>(FCards.size()); }
  const std::vector<QChart*>& Charts() const { return FCharts; }

 protected:
  void changeEvent(QEvent* AEvent) override;

 private:
  QWidget* MakeCard(const TColumnReport& AColumn);
  void ApplyPalette();

  TDataProfile FProfile;
  TProfileReport FReport;
  QWidget* FContent = nullptr;
  QVBoxLayout* FLayout = nullptr;
  QLabel* FEmptyLabel = nullptr;
  std::vector<QWidget*> FCards;
  std::vector<QChart*> FCharts;
};
