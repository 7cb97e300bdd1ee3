// TVForm: base of both windows. It gives them a warning box with a formatted text, the
// copyright and edition texts of the labels, a row repaint for virtual list views, and a
// modal show that runs its own event loop until the window is closed.
//
//   Warning(u"Load Settings", u"Settings \"%s\" not found", {name});
//   ShowModal(mainWindow);   // over the main window; returns when the window closes
#pragma once

#include <initializer_list>

#include <QWidget>

#include "rtl/SysUtils.h"

class TListViewEx;
class QEventLoop;
class QScreen;

class TVForm : public QWidget {
  Q_OBJECT

 public:
  explicit TVForm(QWidget* parent = nullptr);
  ~TVForm() override;

  // Modal box owned by this window: warning icon, the title, OK only.
  void Warning(const rtl::String& ATitle, const rtl::String& AFormat,
               std::initializer_list<rtl::FmtArg> AArgs);
  void Warning(const rtl::String& ATitle, const rtl::String& AMsg);

  // "Copyright © 2013-26" or "Copyright © 2026" from the current year of the clock.
  static rtl::String FormatCopyright(int StartYear);
  static rtl::String FormatCopyright(int StartYear, const rtl::String& CompanyName);
  // The same for a given current year (the clock-free core of the two above).
  static rtl::String FormatCopyrightFor(int StartYear, const rtl::String& CompanyName,
                                        int CurrentYear);
  // "64-Bit Edition".
  static rtl::String FormatEdition();

  // Item-change handler for virtual list views: repaints the changed row at once.
  // An item index below 0 stands for "no item" and changes nothing.
  void ListViewChange(TListViewEx& Sender, int Item);

  // Shows the window application-modal and returns when it is closed. With an owner the
  // window belongs to it (the window manager keeps it above the owner) and opens centred
  // over it; without one it opens where it was last.
  void ShowModal(QWidget* AOwner = nullptr);
  // Makes AOwner the window's transient parent and centres the window over it.
  void PlaceOver(QWidget* AOwner);
  bool IsShownModal() const { return FModalLoop != nullptr; }

  // AFrame (a window's outer rectangle) moved onto AAvail: inside it where it fits, and never
  // with its title bar above it or its left edge left of it.
  static QRect KeepOnScreen(QRect AFrame, const QRect& AAvail);
  // Before the first show: makes the window no larger than AScreen's free area (never
  // smaller than its least size) and centres it there, frame and title bar on the screen.
  void OpenOnScreen(const QScreen* AScreen);
  // The frame kept free for a window manager's title bar and borders while the real one is
  // not known, in pixels.
  static constexpr int kUsualTitleBar = 32;
  static constexpr int kUsualBorder = 4;

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  QEventLoop* FModalLoop = nullptr;
};
