// Fuzz target: the settings file reader and the stored column sets. The input is written
// to a scratch file and loaded as the program loads qvrn.ini. Whatever it holds, the load
// ends quickly (counts in the file do not drive the work), a memo block reads as a loop
// over every number up to its count would read it, and what is loaded is stable: saving
// it and loading that again gives the same settings.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "containers/VHashedStringList.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "run/GenerateInputs.h"
#include "run/InputsSettings.h"
#include "settings/StoredSettings.h"
#include "support/MemoLinesOracle.h"

namespace {

const std::string& ScratchFile() {
  static const std::string name = [] {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvane-settings-fuzz-" +
           std::to_string(::getpid()) + ".ini";
  }();
  return name;
}

rtl::String SavedText(const TGenerateInputs& in, const TStoredSettingsList& sets) {
  TVHashedStringList lst(256);
  SaveSettingsToList(lst, in, sets);
  return lst.Text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& name = ScratchFile();
  if (std::FILE* f = std::fopen(name.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }

  TGenerateInputs in;
  TStoredSettingsList sets;
  QUORVANE_FUZZ_CHECK(LoadSettings(rtl::Utf8ToString(name), in, sets), "the file was not loaded");
  std::remove(name.c_str());

  // A set name is never empty and never repeated (by CompareText).
  for (int i = 0; i < sets.Count(); ++i) {
    QUORVANE_FUZZ_CHECK(!sets.GetSettings(i).Name().empty(), "a stored set without a name");
    QUORVANE_FUZZ_CHECK(sets.IndexOfName(sets.GetSettings(i).Name()) == i, "two sets share a name");
  }

  // The first save writes what was loaded (empty texts drop their keys and come back as
  // their defaults); from then on a save and a load change nothing.
  const rtl::String once = SavedText(in, sets);
  TVHashedStringList lst(256);
  lst.SetText(once);
  TGenerateInputs in2;
  TStoredSettingsList sets2;
  LoadSettingsFromList(lst, in2, sets2);
  const rtl::String twice = SavedText(in2, sets2);
  lst.Clear();
  lst.SetText(twice);
  TGenerateInputs in3;
  TStoredSettingsList sets3;
  LoadSettingsFromList(lst, in3, sets3);
  QUORVANE_FUZZ_CHECK(SavedText(in3, sets3) == twice, "a saved file loads back differently");

  TVHashedStringList file(256);
  file.SetText(
      rtl::TStringList::DecodeText(std::string_view(reinterpret_cast<const char*>(data), size)));
  for (const char16_t* prefix : {u"Columns", u"Macroses", u"Rotates"}) {
    const rtl::String count = file.GetValue(rtl::String(prefix) + u"N");
    if (rtl::StrToIntDef(count, -1) > 100000) continue;
    rtl::TStringList expected, actual;
    test_support::LoadMemoLinesEveryNumber(file, expected, prefix);
    LoadMemoLines(file, actual, prefix);
    QUORVANE_FUZZ_CHECK(actual.Text() == expected.Text(),
                        "a memo block reads otherwise than every number would");
  }

  // The stored sets read through a plain list (first key wins) as well as the hashed one.
  rtl::TStringList plain;
  plain.SetText(
      rtl::TStringList::DecodeText(std::string_view(reinterpret_cast<const char*>(data), size)));
  TStoredSettingsList fromPlain;
  fromPlain.LoadFromList(plain, u"StoredColumns", u"Column");
  return 0;
}
