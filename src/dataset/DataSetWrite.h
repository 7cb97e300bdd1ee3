// The data set file written back from a TDataSetSpec: the keys ReadDataSetFile reads, so that
// reading the text again gives the same TDataSetSpec (the tables' line numbers aside). What it
// does not keep is lost: the original file's comments and layout, and a columns_from (its
// columns are written out as columns). Rotate lists keep the paths the reader resolved.
//
//   std::string text = DataSetFileText(spec);   // UTF-8 TOML
#pragma once

#include <string>

#include "dataset/DataSetSpec.h"

std::string DataSetFileText(const TDataSetSpec& ASpec);
