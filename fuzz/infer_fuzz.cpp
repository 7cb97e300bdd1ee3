// Fuzz target: inference from outside data. The input's first byte picks the format (even:
// delimited text, odd: JSON Lines) and its second the fewest times a value is copied (1 to
// 16); the rest is the file. A file that reads must become a data set file that reads back
// without a problem and whose tables, relations and patterns the data set check passes;
// the settings file of the same tables must be made too. A file that does not read must be
// refused with its line, never taken in part.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "dataset/DataSetCheck.h"
#include "dataset/DataSetFile.h"
#include "dataset/DataSetWrite.h"
#include "infer/InferPatterns.h"
#include "infer/RecordReader.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 2 || ASize > kMaxInput) return 0;
  const TRecordFormat format = AData[0] % 2 ? TRecordFormat::JSONLines : TRecordFormat::Delimited;
  TInferOptions options;
  options.minCount = 1 + AData[1] % 16;
  const std::string_view text(reinterpret_cast<const char*>(AData) + 2, ASize - 2);
  TSourceTable table;
  table.schema.name = "t";
  bool started = false;
  try {
    ReadRecordsText(
        text, format,
        {[&](const std::vector<std::string>& ANames) {
           table.Start(ANames);
           started = true;
         },
         [&](const std::vector<std::string_view>& AValues, const std::vector<uint8_t>& ANulls) {
           QUORVANE_FUZZ_CHECK(started, "a row before the columns");
           QUORVANE_FUZZ_CHECK(
               AValues.size() == table.schema.columns.size() && ANulls.size() == AValues.size(),
               "a row of another width than the columns");
           table.AddRow(AValues, ANulls);
         }});
  } catch (const ERecordError& e) {
    QUORVANE_FUZZ_CHECK(std::string(e.what()).starts_with("line "), "a fault without its line");
    return 0;
  }
  QUORVANE_FUZZ_CHECK(started, "no columns for a file that reads");
  const std::string file = DataSetFileText(InferDataSet({&table}, options));
  TDataSetDescription set;
  std::vector<TDataSetProblem> problems;
  const bool read = ReadDataSetText(file, {}, set, problems, false);
  if (read) problems = CheckDataSet(set);
  for (const TDataSetProblem& p : problems)
    std::fprintf(stderr, "%s\n", rtl::StringToUtf8(DataSetProblemText(p)).c_str());
  QUORVANE_FUZZ_CHECK(read && problems.empty(), "the inferred data set has problems");
  QUORVANE_FUZZ_CHECK(!InferSettingsText({&table}, options).empty(), "no settings file");
  return 0;
}
