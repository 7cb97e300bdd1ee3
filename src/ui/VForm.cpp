#include "ui/VForm.h"

#include <algorithm>

#include <QDate>
#include <QEventLoop>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>

#include "ui/ListViewEx.h"
#include "ui/QtText.h"

namespace {
const char16_t* const kCopyrightRange = u"Copyright \u00A9 %d-%.2d%s";
const char16_t* const kCopyrightYear = u"Copyright \u00A9 %d%s";
const char16_t* const kEdition = u"%d-Bit Edition";
}  // namespace

TVForm::TVForm(QWidget* parent) : QWidget(parent, Qt::Window) { setAcceptDrops(false); }

TVForm::~TVForm() = default;

void TVForm::Warning(const rtl::String& ATitle, const rtl::String& AFormat,
                     std::initializer_list<rtl::FmtArg> AArgs) {
  Warning(ATitle, rtl::Format(AFormat, AArgs));
}

void TVForm::Warning(const rtl::String& ATitle, const rtl::String& AMsg) {
  QMessageBox box(QMessageBox::Warning, QS(ATitle), QS(AMsg), QMessageBox::Ok, this);
  // Plain text keeps a message that quotes a file name or other user text from being read as rich
  // text.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

rtl::String TVForm::FormatCopyright(int StartYear) {
  return FormatCopyright(StartYear, rtl::String());
}

rtl::String TVForm::FormatCopyright(int StartYear, const rtl::String& CompanyName) {
  rtl::String company;
  if (!CompanyName.empty()) company = u" " + CompanyName;
  return FormatCopyrightFor(StartYear, company, QDate::currentDate().year());
}

rtl::String TVForm::FormatCopyrightFor(int StartYear, const rtl::String& CompanyName,
                                       int CurrentYear) {
  // A range only when the start year is before the current one. %.2d prints CurrentYear - 2000
  // with two digits, so 2000 + 7 shows as 07. An equal or later start year prints the start year
  // alone.
  if (StartYear < CurrentYear)
    return rtl::Format(kCopyrightRange, {StartYear, CurrentYear - 2000, CompanyName});
  return rtl::Format(kCopyrightYear, {StartYear, CompanyName});
}

rtl::String TVForm::FormatEdition() { return rtl::Format(kEdition, {64}); }

void TVForm::ListViewChange(TListViewEx& Sender, int Item) {
  if (Item < 0) return;
  Sender.InvalidateItem(Item);
}

void TVForm::PlaceOver(QWidget* AOwner) {
  if (!AOwner) return;
  QWidget* owner = AOwner->window();
  // Native windows exist from here on, so the transient parent can be set before the
  // window is mapped.
  winId();
  owner->winId();
  if (QWindow* own = windowHandle()) own->setTransientParent(owner->windowHandle());
  QRect frame = frameGeometry();
  frame.moveCenter(owner->frameGeometry().center());
  if (const QScreen* screen = owner->screen())
    frame = KeepOnScreen(frame, screen->availableGeometry());
  move(frame.topLeft());
}

QRect TVForm::KeepOnScreen(QRect AFrame, const QRect& AAvail) {
  // right() is left + width - 1, hence the + 1: in an area 1920 wide, a frame 800 wide at left
  // 1500 moves to left 1120. The near edges are clamped last, so a frame larger than the area
  // keeps its left and top edges inside.
  if (AFrame.width() <= AAvail.width())
    AFrame.moveLeft(std::min(AFrame.left(), AAvail.right() + 1 - AFrame.width()));
  if (AFrame.height() <= AAvail.height())
    AFrame.moveTop(std::min(AFrame.top(), AAvail.bottom() + 1 - AFrame.height()));
  AFrame.moveLeft(std::max(AFrame.left(), AAvail.left()));
  AFrame.moveTop(std::max(AFrame.top(), AAvail.top()));
  return AFrame;
}

void TVForm::OpenOnScreen(const QScreen* AScreen) {
  if (!AScreen) return;
  const QRect avail = AScreen->availableGeometry();
  // Before the window is shown its frame is not known yet: room for a usual one is kept.
  QMargins frame(
      geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
      frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
  // Before the first show, geometry() and frameGeometry() agree, so all margins are zero and the
  // usual frame is assumed.
  if (frame.isNull()) frame = QMargins(kUsualBorder, kUsualTitleBar, kUsualBorder, kUsualBorder);
  const QSize room(avail.width() - frame.left() - frame.right(),
                   avail.height() - frame.top() - frame.bottom());
  resize(size().boundedTo(room).expandedTo(minimumSize()));
  QRect outer(QPoint(0, 0), size());
  outer = outer.marginsAdded(frame);
  outer.moveCenter(avail.center());
  move(KeepOnScreen(outer, avail).topLeft());
}

void TVForm::ShowModal(QWidget* AOwner) {
  if (FModalLoop) return;
  PlaceOver(AOwner);
  // Set before show(), since Qt ignores a modality change while the window is visible.
  setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  FModalLoop = &loop;
  show();
  raise();
  activateWindow();
  loop.exec(QEventLoop::DialogExec);
  // Cleared after exec, so IsShownModal turns false and hideEvent never exits a loop that is no
  // longer on the stack.
  FModalLoop = nullptr;
}

void TVForm::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (FModalLoop) FModalLoop->exit(0);
}
