/*
 * Turns a turned-down run's outcome into warning-box text, naming the window's own fields for
 * three known refusals.
 */
#include "mainwindow/GenerateRefusals.h"

rtl::String GenerateRefusalText(const TRunOutcome& AOutcome) {
  switch (AOutcome.Refusal) {
    case TRunRefusal::NoTableName: return u"Please, enter SQL Table Name.";
    case TRunRefusal::NoOutputFile: return u"Please, enter Output File Name.";
    case TRunRefusal::JSONLinesWithBOM:
      return u"JSON Lines are written without a byte-order mark: choose \"UTF-8 without BOM\".";
    // Any other refusal shows the engine's own message unchanged.
    default: return AOutcome.Message;
  }
}
