// The row program's paths compared: one run's columns, macro tags, rotate lists and list
// files made into rows through the planned steps and through the general text pass
// (TRowProgramOptions::plan off), on one thread and on several, and as a part of
// the whole run. Every way must give the same bytes. Shared by the tests (fixed seeded
// cases) and the row_paths fuzz target (cases decoded from the fuzzer's bytes).
//
//   test_support::TRowPathsCase c;  c.columns = {u"a=%%ROW%%[0-9]"};  ...
//   const std::string difference = test_support::CompareRowPaths(c, scratchFolder);
//   // empty when every way agrees, else what differs and where
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "generator/MacroTags.h"
#include "generator/RotateLists.h"
#include "generator/RowProgram.h"
#include "progress/Progress.h"
#include "rtl/Random.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "run/GenerateRows.h"
#include "run/RowFormat.h"
#include "run/RowSink.h"

namespace test_support {

struct TNamedLines {
  rtl::String name;
  std::vector<rtl::String> lines;
};

struct TRowPathsCase {
  std::vector<rtl::String> columns;  // Name=Pattern
  std::vector<rtl::String> macros;   // Name=Pattern
  std::vector<TNamedLines> rotates;  // a rotate list: its name and the lines of its file
  // Files that %%LIST:Name%% tags read, by a name relative to the working folder.
  std::vector<TNamedLines> listFiles;
  bool rotateAsPatterns = false;
  bool predefined = true;
  bool sql = false;  // SQL INSERT lines (NULL as a word) instead of delimited text
  int64_t rows = 24;
  int threads = 3;  // the several-thread runs
  uint64_t seed = 1;
};

// The tags that read the clock give other values a moment later: left as text here, so
// two runs of a case can be compared byte for byte.
constexpr TPredefinedTagSet kRowPathsTags =
    kAllPredefinedTags & ~(PredefinedTagBit(ptDate) | PredefinedTagBit(ptTime) |
                           PredefinedTagBit(ptDateTime) | PredefinedTagBit(ptFormatDT));

// Rows kept one string each, in the order the pipeline hands them over.
class TRowCollector : public TRowSink {
 public:
  void WriteRows(std::string_view ABytes, const uint32_t* AEnds, size_t ACount) override {
    uint32_t from = 0;
    for (size_t i = 0; i < ACount; ++i) {
      rows.emplace_back(ABytes.substr(from, AEnds[i] - from));
      from = AEnds[i];
    }
  }
  void Flush() override {}
  std::vector<std::string> rows;
};

namespace row_paths_detail {

// Works in a folder while it lives (relative %%LIST%% names are read from there), then
// returns to the folder it came from.
class TWorkingFolder {
 public:
  explicit TWorkingFolder(const std::filesystem::path& AFolder)
      : FBack(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    std::filesystem::current_path(AFolder);
  }
  ~TWorkingFolder() {
    if (FBack >= 0) {
      [[maybe_unused]] const int ignored = ::fchdir(FBack);
      ::close(FBack);
    }
  }
  TWorkingFolder(const TWorkingFolder&) = delete;
  TWorkingFolder& operator=(const TWorkingFolder&) = delete;

 private:
  int FBack;
};

inline void WriteLines(const std::filesystem::path& APath, const std::vector<rtl::String>& ALines) {
  std::string bytes;
  for (const rtl::String& line : ALines) bytes += rtl::StringToUtf8(line) + "\n";
  std::ofstream out(APath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct TRunResult {
  std::vector<std::string> rows;
  std::string error;  // the message of an error that ended the run
};

inline TRunResult RunRows(const std::shared_ptr<const TRowProgram>& AProgram,
                          const TRowEncoder& AFormat, int64_t ARows, int64_t AFirst, int64_t ACount,
                          uint64_t ASeed, int AThreads) {
  TRunResult result;
  TRowCollector sink;
  TProgress progress;
  TGenerateRowsSettings grs;
  grs.sink = &sink;
  grs.program = AProgram;
  grs.format = &AFormat;
  grs.nRows = ARows;
  grs.firstRow = AFirst;
  grs.partRows = ACount;
  grs.seed = ASeed;
  grs.threads = AThreads;
  progress.SetMax(ACount);
  progress.StartProgress();
  try {
    GenerateRows(grs, progress);
  } catch (const rtl::Exception& e) {
    result.error = rtl::StringToUtf8(e.Message());
  }
  result.rows = std::move(sink.rows);
  return result;
}

// Bytes as C-like text: printable ASCII as it is, everything else escaped.
inline std::string Shown(std::string_view ABytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char ch : ABytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out.push_back(ch);
    } else {
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  return out;
}

// "" when AGot holds the ACount rows AWhole holds from AFrom on, else the first difference.
inline std::string Differs(const char* AWhat, const TRunResult& AWhole, size_t AFrom, size_t ACount,
                           const TRunResult& AGot) {
  // Which error ends a run of several threads depends on which thread meets one first:
  // only that both runs end with one is compared.
  if (AGot.error.empty() != AWhole.error.empty())
    return std::string(AWhat) + ": the run ends with \"" + AGot.error + "\", the whole with \"" +
           AWhole.error + "\"";
  if (!AWhole.error.empty()) return "";
  const size_t expected =
      std::min(ACount, AWhole.rows.size() > AFrom ? AWhole.rows.size() - AFrom : 0);
  const size_t n = std::min(expected, AGot.rows.size());
  for (size_t i = 0; i < n; ++i) {
    if (AGot.rows[i] != AWhole.rows[AFrom + i])
      return std::string(AWhat) + ": row " + std::to_string(AFrom + i + 1) + " is \"" +
             Shown(AGot.rows[i]) + "\", on one thread through the planned steps \"" +
             Shown(AWhole.rows[AFrom + i]) + "\"";
  }
  if (AGot.rows.size() != expected)
    return std::string(AWhat) + ": " + std::to_string(AGot.rows.size()) + " rows instead of " +
           std::to_string(expected);
  return "";
}

// The units the value tags' marks are made of, in UTF-8: U+FDD0 (EF B7 90) and the private
// use units from U+E000 (EE .., EF 80-A3 ..).
inline bool HoldsMarkUnits(std::string_view ABytes) {
  for (size_t i = 0; i + 2 < ABytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(ABytes[i]);
    const auto b1 = static_cast<unsigned char>(ABytes[i + 1]);
    const auto b2 = static_cast<unsigned char>(ABytes[i + 2]);
    if (b == 0xEE) return true;
    if (b == 0xEF && (b1 < 0xA4 || (b1 == 0xB7 && b2 == 0x90))) return true;
  }
  return false;
}

// True when some text of the case holds a unit from U+D800 on: then a class range may draw
// the mark units themselves.
inline bool MayDrawMarkUnits(const TRowPathsCase& C) {
  auto high = [](const rtl::String& s) {
    return std::any_of(s.begin(), s.end(), [](char16_t u) { return u >= 0xD800; });
  };
  auto anyHigh = [&](const std::vector<rtl::String>& v) {
    return std::any_of(v.begin(), v.end(), high);
  };
  if (anyHigh(C.columns) || anyHigh(C.macros)) return true;
  for (const auto& l : C.rotates)
    if (high(l.name) || anyHigh(l.lines)) return true;
  for (const auto& l : C.listFiles)
    if (anyHigh(l.lines)) return true;
  return false;
}

}  // namespace row_paths_detail

// Runs the case every way and returns "" when all give the same bytes, else a description
// of the first difference. AScratch is an existing folder the case's files are written to
// (rotate files by number, list files by their names). A case the program refuses (an
// expansion past the value cap, a %%LIST%% file that cannot be read) agrees when both
// paths refuse it with the same message.
inline std::string CompareRowPaths(const TRowPathsCase& C, const std::filesystem::path& AScratch) {
  using namespace row_paths_detail;
  rtl::TStringList rotateLines, macroLines, columns;
  for (size_t i = 0; i < C.rotates.size(); ++i) {
    const auto path = AScratch / ("rotate" + std::to_string(i) + ".txt");
    WriteLines(path, C.rotates[i].lines);
    rotateLines.Add(C.rotates[i].name + u"=" + rtl::Utf8ToString(path.string()));
  }
  for (const TNamedLines& f : C.listFiles)
    WriteLines(AScratch / rtl::StringToUtf8(f.name), f.lines);
  for (const rtl::String& m : C.macros) macroLines.Add(m);
  for (const rtl::String& c : C.columns) columns.Add(c);

  auto rotates = std::make_shared<TRotateLists>();
  TMacroTags macros;
  macros.Set(macroLines);
  TRowProgramOptions options;
  options.rotateAsPatterns = C.rotateAsPatterns;
  options.predefined = C.predefined;
  options.allowed = kRowPathsTags;
  TRowProgramOptions generalOptions = options;
  generalOptions.plan = false;
  std::shared_ptr<const TRowProgram> planned, general;
  std::string plannedError, generalError;
  {
    const TWorkingFolder inScratch(AScratch);
    try {
      rtl::RandSeed(C.seed);  // the lists' order
      rotates->Load(rotateLines);
    } catch (const rtl::Exception&) {
      return "";  // a rotate file that cannot be read (a name with '=' in it, say): no rows
    }
    try {
      planned = TRowProgram::Compile(columns, macros, rotates, options);
    } catch (const rtl::Exception& e) {
      plannedError = rtl::StringToUtf8(e.Message());
    }
    try {
      general = TRowProgram::Compile(columns, macros, rotates, generalOptions);
    } catch (const rtl::Exception& e) {
      generalError = rtl::StringToUtf8(e.Message());
    }
  }
  TRowFormatSettings formatSettings;
  formatSettings.sql = C.sql;
  formatSettings.sqlTable = u"t";
  if (plannedError != generalError) {
    // The general pass sees a list's name only in drawn text, so it reads the list when the
    // first row names it: a list the planned program could not read must then end the
    // general run's first row with the same message.
    if (general && generalError.empty()) {
      const TRowFormat generalFormat(formatSettings, general->ColumnNames(), "\n");
      const TWorkingFolder inScratch(AScratch);
      if (RunRows(general, generalFormat, 1, 1, 1, C.seed, 1).error == plannedError) return "";
    }
    return "compiling: the planned program says \"" + plannedError + "\", the general one \"" +
           generalError + "\"";
  }
  if (!planned) return "";

  const TRowFormat format(formatSettings, planned->ColumnNames(), "\n");

  // Long values make a long run: the first row tells how many rows fit the byte budget,
  // and the first rows of those tell it again.
  constexpr size_t kMostBytes = size_t{16} << 20;
  int64_t rows = std::max<int64_t>(1, C.rows);
  auto rowsThatFit = [&](const TRunResult& AProbe) {
    size_t bytes = 0;
    for (const std::string& r : AProbe.rows) bytes += r.size();
    const size_t perRow = std::max<size_t>(1, bytes / std::max<size_t>(1, AProbe.rows.size()));
    return static_cast<int64_t>(std::max<size_t>(1, kMostBytes / perRow));
  };
  TRunResult probe = RunRows(planned, format, 1, 1, 1, C.seed, 1);
  int64_t probeRows = 1;
  if (probe.error.empty() && rows > 1) {
    probeRows = std::min({rows, int64_t{64}, rowsThatFit(probe)});
    if (probeRows > 1) probe = RunRows(planned, format, probeRows, 1, probeRows, C.seed, 1);
  }
  if (!probe.error.empty()) {
    rows = probeRows;
  } else {
    rows = std::min(rows, rowsThatFit(probe));
  }

  const int threads = std::max(2, C.threads);
  const TRunResult whole =
      rows == probeRows ? probe : RunRows(planned, format, rows, 1, rows, C.seed, 1);
  if (!row_paths_detail::MayDrawMarkUnits(C)) {
    for (size_t i = 0; i < whole.rows.size(); ++i) {
      if (HoldsMarkUnits(whole.rows[i]))
        return "a value tag's mark is left in row " + std::to_string(i + 1) + ": \"" +
               Shown(whole.rows[i]) + "\"";
    }
  }
  const size_t all = static_cast<size_t>(rows);
  std::string d = Differs("the general text pass", whole, 0, all,
                          RunRows(general, format, rows, 1, rows, C.seed, threads));
  if (!d.empty()) return d;
  if (rows > kBlockRows) {
    d = Differs("several threads", whole, 0, all,
                RunRows(planned, format, rows, 1, rows, C.seed, threads));
    if (!d.empty()) return d;
  }
  // A part from about a third of the run: the rows of the whole at the same numbers. (An
  // error of the whole run may lie outside the part.)
  const int64_t first = 1 + rows / 3 + static_cast<int64_t>(C.seed % 7);
  if (first <= rows && whole.error.empty()) {
    const int64_t count = std::max<int64_t>(1, std::min(rows - first + 1, rows / 3));
    d = Differs("a part of the run", whole, static_cast<size_t>(first - 1),
                static_cast<size_t>(count),
                RunRows(planned, format, rows, first, count, C.seed, threads));
    if (!d.empty()) return d;
  }
  return "";
}

}  // namespace test_support
