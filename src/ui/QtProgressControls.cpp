/*
 * Implements the Qt side of TProgress: adapters for a label, progress bar, button and timer, and a
 * host that creates timers and runs pending events. Each widget adapter holds a QPointer, so every
 * call checks it first and does nothing, or reports hidden and disabled, once the widget is gone.
 * 64-bit values from the controller are clamped into int before reaching Qt.
 */
#include "ui/QtProgressControls.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

#include "ui/QtText.h"

namespace {
// Saturates instead of truncating, so 5,000,000,000 becomes INT32_MAX rather than wrapping to a
// negative value.
int ClampInt(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int>(v);
}
}  // namespace

void TQtLabel::SetVisible(bool AVisible) {
  if (FLabel) FLabel->setVisible(AVisible);
}
// isHidden reflects only this widget's own flag, so this reports true while a hidden parent window
// keeps it off screen.
bool TQtLabel::Visible() const { return FLabel && !FLabel->isHidden(); }
void TQtLabel::SetEnabled(bool AEnabled) {
  if (FLabel) FLabel->setEnabled(AEnabled);
}
bool TQtLabel::Enabled() const { return FLabel && FLabel->isEnabled(); }
void TQtLabel::SetCaption(const rtl::String& ACaption) {
  if (FLabel) FLabel->setText(QS(ACaption));
}

void TQtProgressBar::SetVisible(bool AVisible) {
  if (FBar) FBar->setVisible(AVisible);
}
bool TQtProgressBar::Visible() const { return FBar && !FBar->isHidden(); }
void TQtProgressBar::SetEnabled(bool AEnabled) {
  if (FBar) FBar->setEnabled(AEnabled);
}
bool TQtProgressBar::Enabled() const { return FBar && FBar->isEnabled(); }
void TQtProgressBar::SetMin(int64_t AValue) {
  if (FBar) FBar->setMinimum(ClampInt(AValue));
}
void TQtProgressBar::SetMax(int64_t AValue) {
  if (FBar) FBar->setMaximum(ClampInt(AValue));
}
void TQtProgressBar::SetPosition(int64_t AValue) {
  // QProgressBar ignores values outside its range; the controller does not clamp, so the
  // bar shows the nearest end instead of keeping a stale position.
  if (!FBar) return;
  int v = ClampInt(AValue);
  if (v < FBar->minimum()) v = FBar->minimum();
  if (v > FBar->maximum()) v = FBar->maximum();
  FBar->setValue(v);
}

// The widget may outlive the adapter, so the connection holding the handler is cut here.
TQtButton::~TQtButton() { QObject::disconnect(FClick); }
void TQtButton::SetVisible(bool AVisible) {
  if (FButton) FButton->setVisible(AVisible);
}
bool TQtButton::Visible() const { return FButton && !FButton->isHidden(); }
void TQtButton::SetEnabled(bool AEnabled) {
  if (FButton) FButton->setEnabled(AEnabled);
}
bool TQtButton::Enabled() const { return FButton && FButton->isEnabled(); }
void TQtButton::SetOnClick(std::function<void()> AHandler) {
  // Drops only the connection from an earlier call; a null handler leaves no click handler from
  // this adapter.
  QObject::disconnect(FClick);
  if (FButton && AHandler)
    FClick = QObject::connect(FButton, &QAbstractButton::clicked, FButton,
                              [h = std::move(AHandler)] { h(); });
}

TQtTimer::TQtTimer() {
  FTimer.setSingleShot(false);
  // The lambda captures this; the timer is a member, so its connection ends with the adapter.
  QObject::connect(&FTimer, &QTimer::timeout, [this] {
    if (FOnTimer) FOnTimer();
  });
}
void TQtTimer::SetInterval(uint32_t AMilliseconds) {
  // QTimer takes an int, so 4,000,000,000 ms is capped at INT32_MAX.
  FTimer.setInterval(static_cast<int>(std::min<uint32_t>(AMilliseconds, INT32_MAX)));
}
uint32_t TQtTimer::Interval() const { return static_cast<uint32_t>(FTimer.interval()); }
void TQtTimer::SetEnabled(bool AEnabled) {
  // Starting an active timer restarts its interval count.
  if (AEnabled)
    FTimer.start();
  else
    FTimer.stop();
}
bool TQtTimer::Enabled() const { return FTimer.isActive(); }
void TQtTimer::SetOnTimer(std::function<void()> AHandler) { FOnTimer = std::move(AHandler); }

std::unique_ptr<TProgressTimer> TQtProgressHost::CreateTimer() {
  return std::make_unique<TQtTimer>();
}

// Lets clicks, such as on the break button, be handled during a long loop on the window's thread.
void TQtProgressHost::ProcessMessages() { QCoreApplication::processEvents(); }
