/*
 * Shows a file by calling the session bus's FileManager1 ShowItems method. If the bus is not
 * connected, or the call returns an error (a timeout included), it opens the file's folder
 * instead. The result reaches the caller only through the done callback. That callback runs
 * directly on the no-bus path, or from the watcher's finished signal, which is tied to AContext.
 */
#include "ui/DesktopLauncher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {
constexpr int kFileManagerTimeoutMs = 3000;
}  // namespace

bool TDesktopLauncher::OpenFolder(const QString& AFolder) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(AFolder));
}

void TDesktopLauncher::ShowFile(const QString& AFile, QObject* AContext, TDone ADone) {
  const QFileInfo info(AFile);
  const QString folder = info.absolutePath();
  // The name travels as a URL argument of the call, never through a command line.
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"),
      QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
  QDBusConnection bus = QDBusConnection::sessionBus();
  // With no session bus, the callback runs before ShowFile returns.
  if (!bus.isConnected()) {
    ADone(OpenFolder(folder));
    return;
  }
  // The watcher is parented to AContext, so it goes away with the context if the reply never
  // comes.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerTimeoutMs), AContext);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, AContext,
                   [this, folder, done = std::move(ADone)](QDBusPendingCallWatcher* w) {
                     w->deleteLater();
                     // A successful reply counts as launched. On an error, the outcome is whether
                     // opening the folder started anything.
                     done(!w->isError() || OpenFolder(folder));
                   });
}
