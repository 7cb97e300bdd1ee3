// Rotate lists: lines TagName=FilePath whose names, wherever they occur in a value, are
// replaced by the lines of the file, one line per occurrence, in a random order that then
// repeats. The lists are read and shuffled once per run and never change afterwards; where
// each list stands is kept apart, in a cursor, so threads can share the lists.
//
//   TRotateLists lists;  lists.Load(rotateLines);          // shuffled by the thread's source
//   TRotateCursor at(lists.Count());
//   lists.ReplaceNames(value, false, at, scratch);         // the general text pass
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rtl/StringList.h"
#include "rtl/Strings.h"

// One rotate list: the lines of a file in a random order.
class TRotateList {
 public:
  explicit TRotateList(const rtl::String& AName) : FName(AName) {}

  const rtl::String& Name() const { return FName; }
  // Replaces the lines with those of the file, shuffled (every order equally likely).
  // Raises rtl::EFileError naming the file when it cannot be read.
  void LoadFromFile(const rtl::String& FileName);
  // Replaces the lines with these, shuffled.
  void Assign(const rtl::TStringList& ALines);
  int Count() const { return static_cast<int>(FLines.size()); }
  // The line handed out at step AStep of the cycle (the empty string without lines).
  const rtl::String& LineAt(uint64_t AStep) const {
    static const rtl::String kEmpty;
    return FLines.empty() ? kEmpty : FLines[AStep % FLines.size()];
  }
  const std::vector<rtl::String>& Lines() const { return FLines; }

 private:
  rtl::String FName;
  std::vector<rtl::String> FLines;
};

// The next step of each list of a run (a line index before the wrap-around).
using TRotateCursor = std::vector<uint64_t>;
// Lines to hand out instead of a list's own, at the same steps (an empty entry: the list's
// own lines), such as the lines read as patterns with their value tags marked.
using TRotateLineTable = std::vector<std::vector<rtl::String>>;

class TRotateLists {
 public:
  // Replaces the lists (lines TagName=FilePath; lines without a name are skipped) and loads
  // their files. A file that cannot be read raises rtl::EFileError; the lists before it stay.
  void Load(const rtl::TStringList& ARotates);
  void Clear() { FLists.clear(); }
  // Adds a list of these lines (shuffled), as a file of them would give.
  void Add(const rtl::String& AName, const rtl::TStringList& ALines);

  int Count() const { return static_cast<int>(FLists.size()); }
  const TRotateList& List(int AIndex) const { return *FLists[static_cast<size_t>(AIndex)]; }
  TRotateList& List(int AIndex) { return *FLists[static_cast<size_t>(AIndex)]; }

  // Replaces every list's name in S (lists in order, each over the whole text, names found
  // ignoring the case of ASCII letters, the search going on after each replacement) by the
  // list's next line, or by "(" + line + ")" when ARegExp. Advances ACursor by one per
  // occurrence. Linear in the length of S for each list. True when something was replaced.
  // AScratch is the caller's buffer, reused between calls (one per thread: the lists are
  // shared and never written while rows are made). ALines, when given, holds the lines to
  // write in place of the lists' own.
  bool ReplaceNames(rtl::String& S, bool ARegExp, TRotateCursor& ACursor, rtl::String& AScratch,
                    const TRotateLineTable* ALines = nullptr) const;

 private:
  std::vector<std::unique_ptr<TRotateList>> FLists;
};
