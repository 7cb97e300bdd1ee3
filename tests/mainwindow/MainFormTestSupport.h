// What the main window's tests share.
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QTest>

#include "mainwindow/MainForm.h"

// Clicks Generate and waits until the run has ended and its result is shown (the window
// finishes a run from its event loop).
inline void GenerateAndWait(TQuorvaneMainForm& f) {
  bool finished = false;
  const auto c =
      QObject::connect(&f, &TQuorvaneMainForm::RunFinished, [&finished] { finished = true; });
  f.GenerateButtonClick();
  const bool ended = QTest::qWaitFor([&finished] { return finished; }, 120000);
  QObject::disconnect(c);
  ASSERT_TRUE(ended) << "the run did not end";
}
