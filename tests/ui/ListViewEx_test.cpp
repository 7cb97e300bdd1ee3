/*
 * Tests TListViewEx, a virtual list view that asks an OnData handler for the texts of a row only
 * when needed. The tests cover column setup and widths, and the Add, Edit, Delete and MoveUp
 * companion buttons whose state and clicks follow the selection, keys and double clicks. They also
 * cover Ctrl+A, sorting by header clicks, the check area before a row's label, and
 * InvalidateListView with its count label. The fixture's handler puts the row number in the
 * caption and "r" plus the number in the first sub-item, counting each call. Press sends key
 * events straight to the view.
 */
#include "ui/ListViewEx.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "QtTestSupport.h"
#include "rtl/SysUtils.h"

namespace {

// Each test gets a fresh 400×300 view with the counting OnData handler installed.
class TListViewExTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    view.resize(400, 300);
    // The handler fills column 0 through Caption and the later columns through SubItems in order.
    view.OnData = [this](TListViewEx&, TListItem& item) {
      ++dataCalls;
      item.Caption = rtl::IntToStr(item.Index);
      item.SubItems.push_back(u"r" + rtl::IntToStr(item.Index));
    };
  }
  void AddTwoColumns() {
    rtl::TStringList names;
    names.Add(u"A");
    names.Add(u"B");
    view.AddColumns(names, nullptr);
  }
  // text carries the typed character for keys such as '+' and 'A'.
  void Press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent e(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(&view, &e);
  }

  // Members are built in declaration order, so this runs TestApp before view is constructed.
  bool appReady = (TestApp(), true);  // before any widget
  TListViewEx view;
  int dataCalls = 0;
};

// A million rows are set, but painting asks only for the visible rows, so fewer than 200 handler
// calls are made.
TEST_F(TListViewExTest, AsksForTheTextsOfPaintedRowsOnly) {
  AddTwoColumns();
  view.SetItemsCount(1000000);
  view.show();
  QApplication::processEvents();
  view.grab();  // paint once
  EXPECT_GT(dataCalls, 0);
  EXPECT_LT(dataCalls, 200);  // a screenful, not a million
  // model()->data asks the handler for any row on demand, including the last.
  EXPECT_EQ(view.model()->data(view.model()->index(999999, 1)).toString(),
            QStringLiteral("r999999"));
  EXPECT_EQ(view.model()->data(view.model()->index(7, 0)).toString(), QStringLiteral("7"));
  // A cell beyond the sub-items the handler gave is empty, not an error.
  rtl::TStringList third;
  third.Add(u"C");
  view.AddColumns(third, nullptr);
  // The handler gives one sub-item, so column 2 has no text and reads as an empty QString.
  EXPECT_EQ(view.model()->data(view.model()->index(3, 2)).toString(), QString());
}

// An empty name list adds nothing, and ClearColumns on no columns is harmless.
TEST_F(TListViewExTest, AddColumnsWithAndWithoutWidthsAndClearColumns) {
  rtl::TStringList none;
  view.AddColumns(none, nullptr);
  EXPECT_EQ(view.ColumnsCount(), 0);
  view.ClearColumns();  // nothing to clear
  EXPECT_EQ(view.ColumnsCount(), 0);

  // Read before any column exists; columns added without widths keep this default.
  const int defaultWidth = view.horizontalHeader()->defaultSectionSize();
  AddTwoColumns();
  rtl::TStringList more;
  more.Add(u"C");
  more.Add(u"D");
  const std::vector<int> widths{77, 123};
  // The widths apply to the newly added columns in order: C gets 77 and D gets 123.
  view.AddColumns(more, &widths);
  ASSERT_EQ(view.ColumnsCount(), 4);
  EXPECT_EQ(view.model()->columnCount(), 4);
  EXPECT_EQ(view.ColumnCaption(0), u"A");
  EXPECT_EQ(view.ColumnCaption(3), u"D");
  EXPECT_EQ(view.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("C"));
  EXPECT_EQ(view.ColumnWidth(0), defaultWidth);
  EXPECT_EQ(view.ColumnWidth(2), 77);
  EXPECT_EQ(view.ColumnWidth(3), 123);

  // Changing the row count keeps the widths.
  view.SetItemsCount(10);
  view.SetItemsCount(3);
  EXPECT_EQ(view.ColumnWidth(3), 123);

  view.ClearColumns();
  EXPECT_EQ(view.ColumnsCount(), 0);
  EXPECT_EQ(view.model()->columnCount(), 0);
  EXPECT_EQ(view.horizontalHeader()->count(), 0);
}

// Edit, Delete and MoveUp are enabled only while an item is selected and the Add button is absent
// or enabled; the view never changes Add itself.
TEST_F(TListViewExTest, CompanionButtonsFollowTheSelection) {
  AddTwoColumns();
  view.SetItemsCount(5);
  QPushButton add, edit, del, up;
  view.AddButton = &add;
  view.EditButton = &edit;
  view.DeleteButton = &del;
  view.MoveUpButton = &up;
  int selectedEvents = 0;
  view.OnSelected = [&](TListViewEx&) { ++selectedEvents; };

  // Selecting a row also fires OnSelected at least once.
  view.selectRow(2);
  EXPECT_EQ(view.SelectedItemIndex(), 2);
  EXPECT_TRUE(edit.isEnabled());
  EXPECT_TRUE(up.isEnabled());
  EXPECT_GT(selectedEvents, 0);

  add.setEnabled(false);  // a selected item with a disabled Add button: disabled
  view.selectRow(3);
  EXPECT_FALSE(edit.isEnabled());
  EXPECT_FALSE(del.isEnabled());

  add.setEnabled(true);  // nothing selected: disabled even with Add enabled
  view.clearSelection();
  EXPECT_EQ(view.SelectedItemIndex(), -1);
  EXPECT_FALSE(edit.isEnabled());
  EXPECT_FALSE(up.isEnabled());
  EXPECT_TRUE(add.isEnabled());  // never changed by the view

  // With no Add button the companions depend on the selection alone.
  view.AddButton = nullptr;  // no Add button: enabled while selected
  view.selectRow(0);
  EXPECT_TRUE(edit.isEnabled());
}

// Return clicks Edit, Delete clicks Delete, '+' clicks Add, and a double click on a row clicks
// Edit, but only while that button is set and enabled.
TEST_F(TListViewExTest, KeysAndDoubleClickDriveTheCompanions) {
  AddTwoColumns();
  view.SetItemsCount(5);
  view.show();
  QPushButton add, edit, del;
  int adds = 0, edits = 0, dels = 0;
  QObject::connect(&add, &QPushButton::clicked, [&] { ++adds; });
  QObject::connect(&edit, &QPushButton::clicked, [&] { ++edits; });
  QObject::connect(&del, &QPushButton::clicked, [&] { ++dels; });

  // Without companions the keys are swallowed and nothing happens.
  view.selectRow(1);
  // No companions are set yet, so these keys click nothing; the counts below stay at one each.
  Press(Qt::Key_Return);
  Press(Qt::Key_Delete);
  Press(Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"));

  view.AddButton = &add;
  view.EditButton = &edit;
  view.DeleteButton = &del;
  view.selectRow(1);
  Press(Qt::Key_Return);
  Press(Qt::Key_Delete);
  Press(Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"));
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(dels, 1);
  EXPECT_EQ(adds, 1);

  // The centre of row 1, column 0 in viewport coordinates, where the double click lands.
  const QPoint cell = view.visualRect(view.model()->index(1, 0)).center();
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, cell);
  EXPECT_EQ(edits, 2);
  edit.setEnabled(false);
  // With Edit disabled, neither the double click nor Return adds a click, so edits stays at 2.
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, cell);
  Press(Qt::Key_Return);
  EXPECT_EQ(edits, 2);
}

// Ctrl+Shift+A leaves the selection empty; plain Ctrl+A selects all six rows.
TEST_F(TListViewExTest, CtrlASelectsAllButCtrlShiftADoesNot) {
  AddTwoColumns();
  view.SetItemsCount(6);
  Press(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("A"));
  EXPECT_TRUE(view.SelectedIndexes().empty());
  Press(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(view.SelectedIndexes().size(), 6u);
}

TEST_F(TListViewExTest, QtsOwnCopyDoesNotOverwriteTheClipboard) {
  // Copying is the window's business: Ctrl+C must not put the current cell there.
  AddTwoColumns();
  view.SetItemsCount(3);
  view.selectRow(1);
  view.setCurrentIndex(view.model()->index(1, 0));
  // A known clipboard text that Ctrl+C must leave in place.
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  Press(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

// Once OnKeyDown is set it receives the key, and the view's own Enter handling no longer clicks
// Edit.
TEST_F(TListViewExTest, ReplacedKeyHandlerSeesKeysFirst) {
  AddTwoColumns();
  view.SetItemsCount(3);
  QPushButton edit;
  int edits = 0;
  QObject::connect(&edit, &QPushButton::clicked, [&] { ++edits; });
  view.EditButton = &edit;
  view.selectRow(0);
  std::vector<int> seen;
  // key is passed by reference to the handler.
  view.OnKeyDown = [&](TListViewEx&, int& key, Qt::KeyboardModifiers) { seen.push_back(key); };
  Press(Qt::Key_Return);
  EXPECT_EQ(seen, std::vector<int>{Qt::Key_Return});
  EXPECT_EQ(edits, 0);  // the view's own Enter shortcut was replaced
}

// Without OnSortByColumn a header click changes nothing. With it, the first click on a column
// sorts ascending and a second click on the same column sorts descending, after which
// SortedByColumn reports -1. A click on another column starts ascending again.
TEST_F(TListViewExTest, SortingAlternatesAndIsSkippedWithoutAHandler) {
  AddTwoColumns();
  view.SetColumnClick(true);
  // The header's signal is emitted directly, with no mouse event.
  view.horizontalHeader()->sectionClicked(1);  // no handler: nothing at all
  EXPECT_EQ(view.SortedByColumn(), -1);

  std::vector<std::pair<int, bool>> calls;
  view.OnSortByColumn = [&](TListViewEx&, int column, bool desc) {
    calls.push_back({column, desc});
  };
  view.horizontalHeader()->sectionClicked(1);
  EXPECT_EQ(view.SortedByColumn(), 1);
  view.horizontalHeader()->sectionClicked(1);
  EXPECT_EQ(view.SortedByColumn(), -1);
  view.horizontalHeader()->sectionClicked(0);
  const std::vector<std::pair<int, bool>> expected{{1, false}, {1, true}, {0, false}};
  EXPECT_EQ(calls, expected);
}

// The check area is 16 pixels wide and starts at (labelLeft − 15) / 2. For labelLeft 25 it spans
// 5..20. For labelLeft 0, −15 / 2 truncates to −7, giving −7..8.
TEST(TListViewExCheckArea, SixteenPixelsBeforeTheLabel) {
  struct Case {
    int x, labelLeft;
    bool in;
  } cases[] = {{4, 25, false}, {5, 25, true}, {20, 25, true}, {21, 25, false},
               {-7, 0, true},  {8, 0, true},  {9, 0, false}};
  for (const Case& c : cases)
    EXPECT_EQ(TListViewEx::InCheckArea(c.x, c.labelLeft), c.in) << c.x << " " << c.labelLeft;
}

// The first click, 3 pixels into row 2's check area, fires OnItemChecked. The second, 40 pixels
// in, lies past the 16-pixel area, so only row 2 is reported.
TEST_F(TListViewExTest, ClickInTheCheckAreaFiresItemChecked) {
  AddTwoColumns();
  view.SetItemsCount(4);
  view.show();
  std::vector<int> checked;
  view.OnItemChecked = [&](TListViewEx&, int item) { checked.push_back(item); };
  const QRect cell = view.visualRect(view.model()->index(2, 0));
  // The label starts CheckLabelIndent pixels from the left of the cell; c is where the check area
  // begins, by the rule tested above.
  const int labelLeft = cell.left() + TListViewEx::CheckLabelIndent;
  const int c = (labelLeft - 15) / 2;
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(c + 3, cell.center().y()));
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(c + 40, cell.center().y()));
  EXPECT_EQ(checked, std::vector<int>{2});
}

// InvalidateListView sets the item count and the label text. A count of -1 keeps the old count but
// still fires OnInvalidated, so the handler runs twice.
TEST_F(TListViewExTest, InvalidateListViewSetsTheCountAndTheCountLabel) {
  AddTwoColumns();
  QLabel label;
  view.CountLabel = &label;
  int invalidated = 0;
  view.OnInvalidated = [&](TListViewEx&) { ++invalidated; };
  view.InvalidateListView(12);
  EXPECT_EQ(view.ItemsCount(), 12);
  EXPECT_EQ(label.text(), QStringLiteral("12"));
  view.InvalidateListView(-1);
  EXPECT_EQ(view.ItemsCount(), 12);
  EXPECT_EQ(invalidated, 2);
}

}  // namespace
