/*
 * Implements a virtual table view. The model keeps only a row count, the column captions and one
 * cached row. It asks the view's OnData handler to fill that row whenever Qt requests a cell of a
 * row other than the cached one. The view changes the count and the columns through the model's
 * begin/end insert and remove calls. Each count, column or data change resets the cache. Selection
 * changes go through SelectionMayHaveChanged, which tracks the lowest selected row and then runs
 * DoSelected to enable the companion buttons and notify the window.
 */
#include "ui/ListViewEx.h"

#include <algorithm>
#include <limits>

#include <QAbstractButton>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include "ui/QtText.h"

// --- Model -----------------------------------------------------------------------------

int TListViewExModel::rowCount(const QModelIndex& parent) const {
  // A flat table: only the invisible root has rows, so no cell has children.
  return parent.isValid() ? 0 : FCount;
}

int TListViewExModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

const TListItem& TListViewExModel::Row(int index) const {
  // Qt asks for a row's cells one after the other, so one cached row saves a call of the
  // handler (and a parse of the line behind it) per cell.
  if (FCache.Index != index) {
    // Reset sets the index first, so the handler reads which row to fill from Item.Index. Without
    // a handler, the row stays empty.
    FCache.Reset(index);
    if (FView.OnData) FView.OnData(FView, FCache);
  }
  return FCache;
}

QVariant TListViewExModel::data(const QModelIndex& index, int role) const {
  // Qt can ask for a row past FCount while rows are being removed. Such cells show nothing.
  if (!index.isValid() || index.row() >= FCount) return {};
  if (role == Qt::ForegroundRole) {
    // A greyed cell takes the colour of disabled text, which the theme keeps readable.
    if (!Row(index.row()).IsGreyed(static_cast<size_t>(index.column()))) return {};
    return FView.palette().brush(QPalette::Disabled, QPalette::Text);
  }
  if (role != Qt::DisplayRole) return {};
  const TListItem& item = Row(index.row());
  const int column = index.column();
  if (column == 0) return QS(item.Caption);
  // A row whose handler filled fewer sub-items than there are columns shows empty cells in the
  // remaining columns. For example, 2 sub-items with 5 columns leave columns 3 and 4 blank.
  if (column - 1 < static_cast<int>(item.SubItems.size())) return QS(item.SubItems[column - 1]);
  return QString();
}

QVariant TListViewExModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  if (section < 0 || section >= static_cast<int>(FColumns.size())) return {};
  return QS(FColumns[section]);
}

Qt::ItemFlags TListViewExModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// --- View ------------------------------------------------------------------------------

TListViewEx::TListViewEx(QWidget* parent)
    : QTableView(parent), FModel(new TListViewExModel(*this)) {
  setModel(FModel);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(false);
  setWordWrap(false);
  setTabKeyNavigation(false);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Rows have one fixed height, the font's line height plus 4. MaxItemsCount also depends on this
  // value.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setStretchLastSection(false);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { DoSortByColumn(column, column == FSortedByColumn); });
}

TListViewEx::~TListViewEx() {
  // The flag is set before the model is detached, so selection callbacks raised by
  // setModel(nullptr) stop in SelectionMayHaveChanged rather than run handlers on a view being
  // destroyed.
  FDestroying = true;
  setModel(nullptr);
  delete FModel;
}

int TListViewEx::ItemsCount() const { return FModel->FCount; }

int TListViewEx::MaxItemsCount() const {
  const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
  // The sum of all row heights must stay within int. With rows 20 pixels high, the limit is
  // 2147483647 / 20 - 1 = 107374181 rows.
  return std::numeric_limits<int>::max() / rowHeight - 1;
}

void TListViewEx::SetItemsCount(int64_t ACount) {
  // Negative counts become 0, and counts over the limit are cut to it.
  const int count = static_cast<int>(std::clamp<int64_t>(ACount, 0, MaxItemsCount()));
  const int old = FModel->FCount;
  // A cached row may now stand for different data, or for a row that no longer exists.
  FModel->FCache.Reset(-1);
  // Rows are inserted or removed rather than the model reset, so the column widths stay.
  if (count > old) {
    // Growing from 10 to 15 rows inserts rows 10..14. Shrinking from 15 to 10 removes rows 10..14
    // the same way below.
    FModel->beginInsertRows(QModelIndex(), old, count - 1);
    FModel->FCount = count;
    FModel->endInsertRows();
  } else if (count < old) {
    FModel->beginRemoveRows(QModelIndex(), count, old - 1);
    FModel->FCount = count;
    FModel->endRemoveRows();
  }
  viewport()->update();
  // Removing rows can drop selected ones, so the selected index and the buttons are brought up to
  // date.
  SelectionMayHaveChanged();
}

const TListItem& TListViewEx::Item(int index) { return FModel->Row(index); }

void TListViewEx::InvalidateData() {
  FModel->FCache.Reset(-1);
  viewport()->update();
}

void TListViewEx::InvalidateItem(int index) {
  if (index < 0 || index >= FModel->FCount) return;
  if (FModel->FCache.Index == index) FModel->FCache.Reset(-1);
  // Only the strip of the viewport under that row is repainted.
  viewport()->update(QRect(0, rowViewportPosition(index), viewport()->width(), rowHeight(index)));
}

bool TListViewEx::IsSelected(int index) const {
  // With no columns there is no valid index for the row, so nothing counts as selected.
  if (index < 0 || index >= FModel->FCount || FModel->FColumns.empty()) return false;
  return selectionModel()->isSelected(FModel->index(index, 0));
}

std::vector<int> TListViewEx::SelectedIndexes() const {
  std::vector<int> rows;
  // Selection ranges may overlap or arrive in any order, hence the sort and the removal of
  // duplicates.
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

void TListViewEx::UnSelectAll() { clearSelection(); }

void TListViewEx::InvalidateListView(int AItemsCount) {
  // -1 keeps the count, and so does an unchanged count. Either way the data is invalidated and the
  // buttons are updated.
  if (AItemsCount != -1 && AItemsCount != ItemsCount()) SetItemsCount(AItemsCount);
  InvalidateData();
  DoSelected();
  if (CountLabel) CountLabel->setText(QString::number(ItemsCount()));
  DoInvalidated();
}

int TListViewEx::ColumnsCount() const { return static_cast<int>(FModel->FColumns.size()); }

rtl::String TListViewEx::ColumnCaption(int column) const {
  if (column < 0 || column >= ColumnsCount()) return {};
  return FModel->FColumns[column];
}

int TListViewEx::ColumnWidth(int column) const { return horizontalHeader()->sectionSize(column); }

void TListViewEx::AddColumn(const rtl::String& caption, int width) {
  rtl::TStringList names;
  names.Add(caption);
  std::vector<int> widths{width};
  AddColumns(names, &widths);
}

void TListViewEx::AddColumns(const rtl::TStringList& ColumnNames,
                             const std::vector<int>* ColumnWidths) {
  const int n = ColumnNames.Count();
  if (n == 0) return;
  const int first = ColumnsCount();
  QHeaderView* header = horizontalHeader();
  // Header repaints are held back while the columns are inserted and resized, then released in one
  // go.
  header->setUpdatesEnabled(false);
  FModel->beginInsertColumns(QModelIndex(), first, first + n - 1);
  for (int i = 0; i < n; ++i) FModel->FColumns.push_back(ColumnNames[i]);
  FModel->endInsertColumns();
  if (ColumnWidths) {
    // at() throws std::out_of_range if there are fewer widths than names. Columns inserted before
    // that point stay in place.
    for (int i = 0; i < n; ++i) header->resizeSection(first + i, (*ColumnWidths).at(i));
  }
  header->setUpdatesEnabled(true);
  // The cached row was filled for the old column set, so the next request calls the handler again.
  FModel->FCache.Reset(-1);
}

void TListViewEx::ClearColumns() {
  const int n = ColumnsCount();
  if (n == 0) return;
  FModel->beginRemoveColumns(QModelIndex(), 0, n - 1);
  FModel->FColumns.clear();
  FModel->endRemoveColumns();
  FModel->FCache.Reset(-1);
}

void TListViewEx::SetShowColumnHeaders(bool show) { horizontalHeader()->setVisible(show); }

void TListViewEx::SetColumnClick(bool clickable) {
  horizontalHeader()->setSectionsClickable(clickable);
}

bool TListViewEx::InCheckArea(int x, int labelLeft) {
  // With the usual label left of 25, c is (25 - 15) / 2 = 5 and the area covers x from 5 to 20,
  // which is 16 pixels.
  const int c = (labelLeft - 15) / 2;
  return x >= c && x <= c + 15;
}

void TListViewEx::ClickIfEnabled(QAbstractButton* button) {
  if (button && button->isEnabled()) button->click();
}

void TListViewEx::DoSelected() {
  // The row buttons need a selection. When an Add button exists they also follow its enabled
  // state, otherwise the Delete-all button's state, so a list whose Add button is disabled keeps
  // them off.
  bool enable = FSelectedItemIndex >= 0;
  if (enable) {
    if (AddButton)
      enable = AddButton->isEnabled();
    else if (DeleteAllButton)
      enable = DeleteAllButton->isEnabled();
  }
  for (QAbstractButton* b :
       {EditButton.data(), DeleteButton.data(), CheckSelectedButton.data(),
        UnCheckSelectedButton.data(), MoveUpButton.data(), MoveDownButton.data()}) {
    if (b) b->setEnabled(enable);
  }
  if (OnSelected) OnSelected(*this);
}

void TListViewEx::DoItemChecked(int Item) {
  if (OnItemChecked) OnItemChecked(*this, Item);
}

void TListViewEx::DoInvalidated() {
  if (OnInvalidated) OnInvalidated(*this);
}

void TListViewEx::DoSortByColumn(int Column, bool Desc) {
  if (!OnSortByColumn) return;
  OnSortByColumn(*this, Column, Desc);
  // A second request for the sorted column clears the mark, which the header click handler reads
  // as the next order.
  FSortedByColumn = Column == FSortedByColumn ? -1 : Column;
  InvalidateData();
  DoSelected();
  DoInvalidated();
}

void TListViewEx::DefaultChange(int Item) { InvalidateItem(Item); }

void TListViewEx::DefaultKeyDown(int& Key, Qt::KeyboardModifiers Shift) {
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
    ClickIfEnabled(EditButton);
    // Setting Key to 0 tells keyPressEvent that the key was consumed.
    Key = 0;
  } else if (Key == Qt::Key_Delete) {
    ClickIfEnabled(DeleteButton);
    Key = 0;
  } else if (Key == Qt::Key_A && (Shift & ~Qt::KeypadModifier) == Qt::ControlModifier) {
    selectAll();
  }
}

void TListViewEx::keyPressEvent(QKeyEvent* event) {
  int key = event->key();
  if (OnKeyDown)
    OnKeyDown(*this, key, event->modifiers());
  else
    DefaultKeyDown(key, event->modifiers());
  // Either handler set Key to 0, so Qt's own handling is skipped.
  if (key == 0) {
    event->accept();
    return;
  }
  // "+" is matched by its text, so the main-keyboard key and the keypad key both work.
  if (event->text() == QStringLiteral("+")) {
    ClickIfEnabled(AddButton);
    event->accept();
    return;
  }
  // Qt's own Ctrl+C would put the current cell on the clipboard over what the window
  // copied; copying is the window's business.
  if (event->matches(QKeySequence::Copy)) {
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void TListViewEx::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableView::mouseDoubleClickEvent(event);
  // The default handling runs first, so the double-clicked row is already current when Edit is
  // clicked.
  ClickIfEnabled(EditButton);
}

void TListViewEx::mousePressEvent(QMouseEvent* event) {
  // Check areas exist only when a window handles checking. Otherwise a click just selects.
  if (OnItemChecked) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
      // The label left comes from column 0's visual rectangle, so horizontal scrolling moves the
      // check area along with it.
      const int labelLeft = visualRect(FModel->index(index.row(), 0)).left() + CheckLabelIndent;
      if (InCheckArea(event->position().toPoint().x(), labelLeft)) {
        DoItemChecked(index.row());
        InvalidateItem(index.row());
      }
    }
  }
  // The press still goes to the table, so a click on the check area also makes the row current.
  QTableView::mousePressEvent(event);
}

void TListViewEx::selectionChanged(const QItemSelection& selected,
                                   const QItemSelection& deselected) {
  QTableView::selectionChanged(selected, deselected);
  SelectionMayHaveChanged();
}

void TListViewEx::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  const int row = current.isValid() ? current.row() : -1;
  // Losing the current row, for example after all rows are cleared, notifies no one.
  if (row < 0) return;
  if (OnChange)
    OnChange(*this, row);
  else
    DefaultChange(row);
}

void TListViewEx::SelectionMayHaveChanged() {
  if (FDestroying) return;
  int first = -1;
  // The selection model can be absent, in which case nothing counts as selected.
  if (selectionModel()) {
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
      // The lowest top row over all ranges is the first selected row. It stays -1 when the
      // selection is empty.
      if (first < 0 || range.top() < first) first = range.top();
    }
  }
  if (first != FSelectedItemIndex) {
    // The previously first selected row is repainted because its look depends on being the tracked
    // selection.
    if (FSelectedItemIndex >= 0 && FSelectedItemIndex < ItemsCount())
      InvalidateItem(FSelectedItemIndex);
    FSelectedItemIndex = first;
  }
  // DoSelected runs even when the first row is unchanged, because the buttons may depend on other
  // selected rows or on the Add button's state.
  DoSelected();
}
