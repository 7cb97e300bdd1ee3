// The data set file: a TOML file that describes several related tables made in one run
// (README, "Data sets", shows the format). Reading it checks each value where it stands:
// its kind, its bounds, names that SQL and file names can take, unknown keys (a misspelt
// key is a problem, never ignored), and the key and type columns of each table. What ties
// tables together (parents, %%REF%%, cycles) is checked afterwards by CheckDataSet.
//
//   TDataSetDescription dataSet;  std::vector<TDataSetProblem> problems;
//   if (!ReadDataSetFile(u"shop.toml", dataSet, problems))
//     for (const auto& p : problems) puts(DataSetProblemText(p));  // shop.toml:12: Table ...
#pragma once

#include <string_view>
#include <vector>

#include "rtl/Strings.h"
#include "rtl/TextLines.h"
#include "run/DataSetDescription.h"

// The most a data set file may hold: far more than any description of tables takes.
inline constexpr rtl::TFileLimit kDataSetFileLimit = {uint64_t{16} << 20, u"a data set file"};

// The most rows one parent row may get in a per-parent table.
inline constexpr int64_t kMaxRowsPerParent = 1000000;

// Reads the data set file APath into ADataSet (replaced whole; ADataSet.file = APath) and appends
// every problem found to AProblems, in the file's order. Relative paths in the file (rotate
// lists, the settings file of columns_from) are read from APath's folder. True when the file
// was read without a problem; otherwise ADataSet holds what could be read.
bool ReadDataSetFile(const rtl::String& APath, TDataSetDescription& ADataSet,
                     std::vector<TDataSetProblem>& AProblems);

// The same for the file's text (UTF-8), as if it had been read from APath (which names it in
// the problems and gives the folder of relative paths; empty: paths stay as written). Without
// AReadColumnSets the settings file of a columns_from is not read (its form is still
// checked; that table's key and types are then not held against its columns), so the text
// alone decides what is read.
bool ReadDataSetText(std::string_view AText, const rtl::String& APath,
                     TDataSetDescription& ADataSet, std::vector<TDataSetProblem>& AProblems,
                     bool AReadColumnSets = true);

// "file:line: message" (without the parts that are not known).
rtl::String DataSetProblemText(const TDataSetProblem& AProblem);
