// Qt adapters that let TProgress drive real widgets: a label, a progress bar, a button and
// a timer, plus the host that makes Qt timers and processes pending events. The adapters
// reference their widgets; the window owns both.
//
//   TQtProgressHost host;  TProgress progress(&host);
//   TQtButton breakButton(ui->BreakButton);  progress.SetBreakButton(&breakButton);
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include "progress/Progress.h"

class QAbstractButton;
class QLabel;
class QProgressBar;

class TQtLabel : public TProgressLabel {
 public:
  explicit TQtLabel(QLabel* ALabel) : FLabel(ALabel) {}
  void SetVisible(bool AVisible) override;
  bool Visible() const override;
  void SetEnabled(bool AEnabled) override;
  bool Enabled() const override;
  void SetCaption(const rtl::String& ACaption) override;

 private:
  QPointer<QLabel> FLabel;
};

class TQtProgressBar : public TProgressBarControl {
 public:
  explicit TQtProgressBar(QProgressBar* ABar) : FBar(ABar) {}
  void SetVisible(bool AVisible) override;
  bool Visible() const override;
  void SetEnabled(bool AEnabled) override;
  bool Enabled() const override;
  void SetMin(int64_t AValue) override;
  void SetMax(int64_t AValue) override;
  void SetPosition(int64_t AValue) override;

 private:
  QPointer<QProgressBar> FBar;
};

class TQtButton : public TProgressButton {
 public:
  explicit TQtButton(QAbstractButton* AButton) : FButton(AButton) {}
  ~TQtButton() override;
  void SetVisible(bool AVisible) override;
  bool Visible() const override;
  void SetEnabled(bool AEnabled) override;
  bool Enabled() const override;
  // Replaces the click handler this adapter installed before (other connections stay).
  void SetOnClick(std::function<void()> AHandler) override;

 private:
  QPointer<QAbstractButton> FButton;
  QMetaObject::Connection FClick;
};

class TQtTimer : public TProgressTimer {
 public:
  TQtTimer();
  void SetInterval(uint32_t AMilliseconds) override;
  uint32_t Interval() const override;
  void SetEnabled(bool AEnabled) override;
  bool Enabled() const override;
  void SetOnTimer(std::function<void()> AHandler) override;

 private:
  QTimer FTimer;
  std::function<void()> FOnTimer;
};

class TQtProgressHost : public TProgressHost {
 public:
  std::unique_ptr<TProgressTimer> CreateTimer() override;
  void ProcessMessages() override;
};
