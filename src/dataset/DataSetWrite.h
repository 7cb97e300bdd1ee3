// The data set file written back from a TDataSetDescription: the keys ReadDataSetFile reads, so
// that reading the text again gives the same TDataSetDescription (the tables' line numbers aside).
// What it does not keep is lost: the original file's comments and layout, and a columns_from (its
// columns are written out as columns). Rotate lists keep the paths the reader resolved.
//
//   std::string text = DataSetFileText(dataSet);   // UTF-8 TOML
#pragma once

#include <string>

#include "run/DataSetDescription.h"

std::string DataSetFileText(const TDataSetDescription& ADataSet);
