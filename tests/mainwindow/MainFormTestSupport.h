// What the main window's tests share.
#pragma once

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include "../ui/QtTestSupport.h"
#include "mainwindow/MainForm.h"
#include "settings/AppFolder.h"
#include "ui/QtText.h"

// A test whose windows read and write the settings of its own scratch folder.
class TScratchSettingsTest : public ::testing::Test {
 protected:
  TScratchSettingsTest() {
    TestApp();
    ResetAppFolderState({u"-settingsdir", RS(dir.path())}, RS(dir.path()), RS(dir.path()));
  }
  ~TScratchSettingsTest() override { ResetAppFolderState({}, {}, {}); }

  QTemporaryDir dir;
};

// A main window, shown and with its first events handled.
inline std::unique_ptr<TMainForm> ShownMainForm() {
  auto form = std::make_unique<TMainForm>();
  form->show();
  QApplication::processEvents();
  return form;
}

// Starts a run with AStart (a click or a key on Generate) and waits until it has ended and
// its result is shown (the window finishes a run from its event loop); false when it did not
// end within ATimeoutMs.
inline bool RunAndWait(TMainForm& f, const std::function<void()>& AStart, int ATimeoutMs = 120000) {
  bool finished = false;
  const auto c = QObject::connect(&f, &TMainForm::RunFinished, [&finished] { finished = true; });
  AStart();
  const bool ended = QTest::qWaitFor([&finished] { return finished; }, ATimeoutMs);
  QObject::disconnect(c);
  return ended;
}

// Clicks Generate and waits until the run has ended and its result is shown.
inline void GenerateAndWait(TMainForm& f) {
  ASSERT_TRUE(RunAndWait(f, [&f] { f.GenerateButtonClick(); })) << "the run did not end";
}
