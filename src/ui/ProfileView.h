// TProfileView: the profile of a result list, one card per written column: its figures (rows,
// NULL share, distinct values, lengths, min and max), a small bar chart of its histogram
// (values for numbers, dates and times; lengths for text) and its most frequent values. The
// run fills Profile() on its worker thread while it makes the rows; ShowProfile draws the
// cards afterwards on the window's thread. Charts follow the palette, light or dark, also when
// it changes.
//
// Beside the profile of an original table (the one the columns were inferred from) each card
// shows both sides: the original's and the generated data's figures, charts and most frequent
// values, columns matched by name, with the differences that matter marked. A "Compare with
// original" check box over the cards turns the comparison off and on.
//
//   run.SetProfile(&view->Profile(), true);  ... run ...  view->ShowProfile();
//   view->SetOriginalSource("people.csv");  view->SetOriginal(originalReport);
#pragma once

#include <vector>

#include <QScrollArea>

#include "profile/DataProfile.h"

class QChart;
class QCheckBox;
class QLabel;
class QLayout;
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

  // --- The comparison with an original ---------------------------------------------------
  // Where the original comes from, as the label beside the check box names it; empty: there
  // is no original (the check box is greyed out and the cards show the generated data alone).
  void SetOriginalSource(const QString& ASource);
  // The original's profile: while the check box is on, the cards compare it.
  void SetOriginal(const TProfileReport& AOriginal);
  // No original to compare, and why (being read, or could not be read); AProblem shows the
  // message as a warning.
  void SetOriginalMessage(const QString& AMessage, bool AProblem);
  // The cards compare an original (there is one and the check box is on).
  bool Comparing() const;
  const TProfileReport* Original() const { return FHasOriginal ? &FOriginal : nullptr; }
  QCheckBox* CompareCheckBox() const { return FCompareCheckBox; }
  // The source, what is compared, or why nothing is.
  QLabel* OriginalLabel() const { return FOriginalLabel; }

  // The differences marked on a compared card: the kind; the NULL share or the distinct
  // ratio (distinct values per non-NULL value) apart by more than their thresholds; generated
  // values beyond the original's range by more than kRangeMark of its span; per most frequent
  // value of the original, its shares of the non-NULL values apart by more than the threshold.
  static constexpr double kNullShareMark = 0.05;
  static constexpr double kRangeMark = 0.05;
  static constexpr double kDistinctRatioMark = 0.10;
  static constexpr double kTopShareMark = 0.05;
  struct TDifferenceMarks {
    bool Kind = false, NullShare = false, Range = false, DistinctRatio = false;
    std::vector<bool> Top;  // per value of the original's Top (at most five)
    bool Any() const;
  };
  // A card of the comparison: a column of either side or both (-1: not in that side).
  struct TComparedColumn {
    std::string Name;
    int Original = -1, Generated = -1;  // indexes into Original()->Columns, Report().Columns
    TDifferenceMarks Marks;
  };
  // The cards while comparing: the original's columns in order, then the generated data's
  // others. Empty when not comparing.
  const std::vector<TComparedColumn>& ComparedColumns() const { return FCompared; }
  static TDifferenceMarks MarkDifferences(const TColumnReport& AOriginal,
                                          const TColumnReport& AGenerated);

  const TProfileReport& Report() const { return FReport; }
  // The cards shown, one per column; their charts (one each, none for a column of NULLs).
  int CardCount() const { return static_cast<int>(FCards.size()); }
  // Comparing, a column in both sides has two charts, the original's first; their bar sets
  // are labelled "original" and "generated".
  const std::vector<QChart*>& Charts() const { return FCharts; }

 signals:
  // The user turned the comparison on or off.
  void CompareToggled(bool AOn);

 protected:
  void changeEvent(QEvent* AEvent) override;

 private:
  // AOriginal: the column of the original (its chart in the original's colour).
  QWidget* MakeCard(const TColumnReport& AColumn, bool AOriginal = false);
  QWidget* MakeComparedCard(const TComparedColumn& AColumn);
  // A chart of the column's histogram with its range under it; ASide names its bar set.
  QLayout* MakeChart(const TColumnReport& AColumn, QWidget* ACard, const QString& ASide);
  // Draws the cards of FReport (and FOriginal while comparing) again.
  void Redraw();
  void ApplyPalette();

  TDataProfile FProfile;
  TProfileReport FReport;
  QWidget* FContent = nullptr;
  QVBoxLayout* FLayout = nullptr;
  QLabel* FEmptyLabel = nullptr;
  QWidget* FCompareBar = nullptr;
  QCheckBox* FCompareCheckBox = nullptr;
  QLabel* FLegendLabel = nullptr;
  QLabel* FOriginalLabel = nullptr;
  QString FOriginalSource;
  TProfileReport FOriginal;
  bool FHasOriginal = false;
  bool FOriginalProblem = false;
  std::vector<TComparedColumn> FCompared;
  std::vector<QWidget*> FCards;
  std::vector<QChart*> FCharts;
};
