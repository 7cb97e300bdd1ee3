// TDesktopLauncher: asks the desktop to show a file in its file manager. The file manager's
// ShowItems call opens the folder with the file selected; without that service the folder
// is opened with the desktop's default program. Whether anything started is reported to
// the caller, which tells the user when nothing could be launched.
//
//   launcher.ShowFile(path, window, [](bool launched) { if (!launched) ...; });
#pragma once

#include <functional>

#include <QString>

class QObject;

class TDesktopLauncher {
 public:
  using TDone = std::function<void(bool ALaunched)>;

  virtual ~TDesktopLauncher() = default;
  // Shows AFile (an absolute or relative path); calls ADone once, now or later on the
  // caller's thread, unless AContext is destroyed first.
  virtual void ShowFile(const QString& AFile, QObject* AContext, TDone ADone);
  // Opens AFolder with the desktop's default program; false when nothing was started.
  virtual bool OpenFolder(const QString& AFolder);
};
