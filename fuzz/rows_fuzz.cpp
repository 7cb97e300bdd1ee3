// Fuzz target: the row program (macro tags, rotate lists, predefined and value tags, column
// references) compiled from the input and run for a few rows. The input is text, one line
// each: "M name=pattern" a macro tag, "R name=line|line|..." a rotate list, "X" rotate lines
// read as patterns, "P" predefined tags off, anything else a column line Name=Pattern.
// Every row must give one value per column within the value cap, and where the rotate uses
// are fixed, a row made from a state started at that row must equal the row made after all
// the rows before it (the positions computed for a block's first row).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "FuzzSupport.h"
#include "generator/MacroTags.h"
#include "generator/RotateLists.h"
#include "generator/RowProgram.h"
#include "rtl/Random.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  rtl::TStringList lines;
  lines.SetText(rtl::TStringList::DecodeText(bytes));

  rtl::TStringList columns, macros;
  auto rotates = std::make_shared<TRotateLists>();
  TRowProgramOptions options;
  rtl::RandSeed(size);
  for (int i = 0; i < lines.Count() && i < 64; ++i) {
    const rtl::String& line = lines.Get(i);
    if (line.rfind(u"M ", 0) == 0) {
      macros.Add(line.substr(2));
    } else if (line.rfind(u"R ", 0) == 0) {
      const size_t eq = line.find(u'=');
      if (eq == rtl::String::npos || eq == 2) continue;
      rtl::TStringList items;
      rtl::String rest = line.substr(eq + 1);
      for (size_t from = 0;;) {
        const size_t bar = rest.find(u'|', from);
        items.Add(rest.substr(from, bar == rtl::String::npos ? rtl::String::npos : bar - from));
        if (bar == rtl::String::npos) break;
        from = bar + 1;
      }
      rotates->Add(line.substr(2, eq - 2), items);
    } else if (line == u"X") {
      options.rotateAsPatterns = true;
    } else if (line == u"P") {
      options.predefined = false;
    } else {
      columns.Add(line);
    }
  }
  TMacroTags tags;
  tags.Set(macros);
  std::shared_ptr<const TRowProgram> program;
  try {
    program = TRowProgram::Compile(columns, tags, rotates, options);
  } catch (const rtl::Exception&) {
    return 0;  // a refused expansion or an unreadable %%LIST%% file: reported, not a fault
  }
  // Rows are compared only where nothing reads the clock (the two makings of a row may
  // straddle a second) and the text pass, which may meet such tags, is not used.
  bool comparable = program->RotateUsesFixed();
  for (int c = 0; c < program->ColumnCount() && comparable; ++c) {
    const rtl::String plan = program->Describe(c);
    for (const char16_t* clock : {u"general", u"tag(%%DATE%%)", u"tag(%%TIME%%)",
                                  u"tag(%%DATETIME%%)", u"tag(%%FORMATDT:)"})
      comparable = comparable && plan.find(clock) == rtl::String::npos;
  }
  TRowState sequential;
  program->Start(sequential, 1);
  for (int64_t row = 1; row <= 3; ++row) {
    rtl::RandSeed(static_cast<uint64_t>(row));
    try {
      program->Generate(row, sequential);
    } catch (const rtl::Exception&) {
      // A tag that only text drawn for the row forms and whose parameters cannot be read (or
      // a list file it names): the run stops there with that message, as it would.
      return 0;
    }
    const auto& values = sequential.Values();
    QUORVANE_FUZZ_CHECK(values.size() == static_cast<size_t>(columns.Count()),
                        "one value per column");
    QUORVANE_FUZZ_CHECK(sequential.Nulls().size() == values.size(), "one NULL flag per column");
    const std::vector<rtl::String> made(values.begin(), values.end());
    for (const rtl::String& v : made)
      QUORVANE_FUZZ_CHECK(v.size() <= 2 * kMaxGeneratedValueLength, "value far past the cap");
    if (!comparable) continue;
    TRowState jumped;
    program->Start(jumped, row);
    rtl::RandSeed(static_cast<uint64_t>(row));
    program->Generate(row, jumped);
    for (size_t c = 0; c < made.size(); ++c)
      QUORVANE_FUZZ_CHECK(rtl::String(jumped.Values()[c]) == made[c],
                          "a row from a computed position differs from the row made in order");
  }
  return 0;
}
