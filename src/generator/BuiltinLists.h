// The built-in value lists (first_names, cities, ...): data files, one entry per line,
// read once at first use and shared read-only afterwards by every thread.
//
//   const rtl::TStringList* names = FindBuiltinList(u"first_names");  // null: no such list
//   if (names) pick = names->Get(rtl::RandomInt(names->Count()));
//
// The files are looked for, in this order, in <folder of the executable>/share/quorvane/lists
// (a build tree), <folder of the executable>/../share/quorvane/lists (an installed program)
// and <install prefix>/share/quorvane/lists.
#pragma once

#include <array>
#include <vector>

#include "rtl/StringList.h"
#include "rtl/Strings.h"

// The names of the built-in lists; the file of list N is N + ".txt".
inline constexpr std::array<rtl::StringView, 6> kBuiltinListNames = {
    u"first_names", u"last_names", u"cities", u"countries", u"street_names", u"companies",
};

// Index of the built-in list named AName in kBuiltinListNames (the case of ASCII letters
// ignored, as for every tag name), or -1.
int IndexOfBuiltinList(rtl::StringView AName);

// The lines of the built-in list named AName (case of ASCII letters ignored), or null when
// no built-in list has that name. Reads the list's file at the first call for it; the list
// then stays unchanged until the program ends, so the pointer may be kept and read from
// any thread. Raises rtl::EFileError when the data folder is missing (the message names
// every folder looked in) or the list's file cannot be read (the message names the file).
const rtl::TStringList* FindBuiltinList(rtl::StringView AName);

// The folders looked in for the lists, in order.
std::vector<rtl::String> BuiltinListFolders();

// The folder the lists are read from (found once, by BuiltinListFolders' order). Raises
// rtl::EFileError naming the folders looked in when none exists.
rtl::String BuiltinListFolder();

// Makes AFolder the lists' folder instead of searching (for tests, and for programs that
// keep the data elsewhere). Lists already read stay as they are.
void SetBuiltinListFolder(const rtl::String& AFolder);
