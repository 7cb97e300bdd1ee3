// TListViewEx: the table every window uses. It is virtual: it holds only an item count and
// the columns, and asks its OnData handler for a row's texts when it paints the row.
// Columns are added and cleared in one batch; optional companion buttons get keyboard and
// double-click shortcuts and stay enabled only while an item is selected.
//
//   view->OnData = [&](TListViewEx&, TListItem& item) { item.Caption = ...; item.SubItems... };
//   view->AddColumns(names, &widths);
//   view->SetItemsCount(lines.Count());
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QLabel>
#include <QPointer>
#include <QTableView>

#include "rtl/StringList.h"

class QAbstractButton;
class QLabel;
class TListViewExModel;

// One row as the OnData handler fills it: the caption is column 0, the sub-items the rest.
struct TListItem {
  int Index = -1;
  rtl::String Caption;
  std::vector<rtl::String> SubItems;
  // The cells drawn greyed, as text that stands for no value (a NULL): 1 at the cell's
  // column (0 the caption, k the k-th sub-item); shorter than the row: the rest are not.
  std::vector<uint8_t> Greyed;

  void Reset(int index) {
    Index = index;
    Caption.clear();
    SubItems.clear();
    Greyed.clear();
  }
  void SetGreyed(size_t AColumn) {
    if (Greyed.size() <= AColumn) Greyed.resize(AColumn + 1, 0);
    Greyed[AColumn] = 1;
  }
  bool IsGreyed(size_t AColumn) const { return AColumn < Greyed.size() && Greyed[AColumn] != 0; }
};

class TListViewEx : public QTableView {
  Q_OBJECT

 public:
  using TDataEvent = std::function<void(TListViewEx& Sender, TListItem& Item)>;
  using TNotifyEvent = std::function<void(TListViewEx& Sender)>;
  using TChangeEvent = std::function<void(TListViewEx& Sender, int Item)>;
  using TKeyEvent = std::function<void(TListViewEx& Sender, int& Key, Qt::KeyboardModifiers Shift)>;
  using TItemCheckedEvent = std::function<void(TListViewEx& Sender, int Item)>;
  using TSortByColumnEvent = std::function<void(TListViewEx& Sender, int Column, bool Desc)>;

  explicit TListViewEx(QWidget* parent = nullptr);
  ~TListViewEx() override;

  // --- Rows ---------------------------------------------------------------------
  int ItemsCount() const;
  // Sets the number of rows, at most MaxItemsCount (the rest are not shown).
  void SetItemsCount(int64_t count);
  // The most rows the view shows: the rows' total height in pixels must fit an int.
  int MaxItemsCount() const;
  // The memory a row costs the view beside the data it shows: about 8 bytes for its entry in
  // the row header, twice that while the header grows.
  static constexpr int64_t kRowBytes = 16;
  // The texts of one row as OnData gives them (empty when there is no handler).
  const TListItem& Item(int index);
  // Forgets the cached row texts and repaints: call after the data behind the rows changed.
  void InvalidateData();
  // Repaints one row.
  void InvalidateItem(int index);
  bool IsSelected(int index) const;
  // Selected rows in ascending order.
  std::vector<int> SelectedIndexes() const;
  void UnSelectAll();
  // Sets the count (unless -1 or unchanged), repaints, updates the buttons and CountLabel.
  void InvalidateListView(int AItemsCount);

  // --- Columns --------------------------------------------------------------------
  int ColumnsCount() const;
  rtl::String ColumnCaption(int column) const;
  int ColumnWidth(int column) const;
  void AddColumn(const rtl::String& caption, int width);
  // One column per name, with the width at the same index when widths are given, else the
  // default width. The widths must then hold at least as many entries as there are names.
  void AddColumns(const rtl::TStringList& ColumnNames, const std::vector<int>* ColumnWidths);
  void ClearColumns();
  void SetShowColumnHeaders(bool show);
  void SetColumnClick(bool clickable);
  static constexpr int DefaultColumnWidth = 50;

  // --- Events ---------------------------------------------------------------------
  TDataEvent OnData;
  TNotifyEvent OnSelected;
  TItemCheckedEvent OnItemChecked;
  TNotifyEvent OnInvalidated;
  TSortByColumnEvent OnSortByColumn;
  // Item changed (current row or its selection). Defaults to repainting the row; a window
  // may replace it.
  TChangeEvent OnChange;
  // Key pressed. Defaults to the companion-button shortcuts; a window may replace it.
  // Setting Key to 0 consumes the key.
  TKeyEvent OnKeyDown;

  // --- Companions (referenced, not owned; a companion that is destroyed first is
  // forgotten, not used) ---------------------------------------------------------------
  QPointer<QAbstractButton> AddButton;
  QPointer<QAbstractButton> EditButton;
  QPointer<QAbstractButton> DeleteButton;
  QPointer<QAbstractButton> DeleteAllButton;
  QPointer<QAbstractButton> CheckSelectedButton;
  QPointer<QAbstractButton> UnCheckSelectedButton;
  QPointer<QAbstractButton> MoveUpButton;
  QPointer<QAbstractButton> MoveDownButton;
  QPointer<QLabel> CountLabel;

  int SelectedItemIndex() const { return FSelectedItemIndex; }
  int SortedByColumn() const { return FSortedByColumn; }
  void SetSortedByColumn(int column) { FSortedByColumn = column; }

  // The list view's own handlers, for windows that replace and still want to chain.
  void DefaultChange(int Item);
  void DefaultKeyDown(int& Key, Qt::KeyboardModifiers Shift);

  // The check area of an item: 16 pixels starting at (label left - 15) / 2.
  static bool InCheckArea(int x, int labelLeft);
  // Where an item's label starts when items carry a check area.
  static constexpr int CheckLabelIndent = 25;

 protected:
  virtual void DoSelected();
  virtual void DoItemChecked(int Item);
  virtual void DoInvalidated();
  virtual void DoSortByColumn(int Column, bool Desc);

  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  void SelectionMayHaveChanged();
  static void ClickIfEnabled(QAbstractButton* button);

  TListViewExModel* FModel;
  bool FDestroying = false;
  int FSelectedItemIndex = -1;
  int FSortedByColumn = -1;
};

// The table model behind TListViewEx: a count, the columns, and one cached row.
class TListViewExModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TListViewExModel(TListViewEx& view) : FView(view) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  friend class TListViewEx;
  const TListItem& Row(int index) const;

  TListViewEx& FView;
  int FCount = 0;
  std::vector<rtl::String> FColumns;
  mutable TListItem FCache;
};
