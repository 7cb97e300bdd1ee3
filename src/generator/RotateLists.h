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
#include "rtl/TextLines.h"

// One rotate list: the lines of a file in a random order. The lines are kept as the file's
// UTF-8 (rtl::TUtf8Lines) and the order as one index per line. A list of moderate size is
// also decoded once, in the order of its cycle, so that handing out a line is one copy; a
// larger one decodes each line as it is handed out.
class TRotateList {
 public:
  explicit TRotateList(const rtl::String& AName) : FName(AName) {}

  const rtl::String& Name() const { return FName; }
  // Replaces the lines with those of the file, shuffled (every order equally likely).
  // Raises rtl::EFileError naming the file when it cannot be read or holds more than
  // rtl::kListFileLimit.
  void LoadFromFile(const rtl::String& FileName);
  // Replaces the lines with these, shuffled.
  void Assign(const rtl::TStringList& ALines);
  int Count() const { return static_cast<int>(FOrder.size()); }
  // Appends the line handed out at step AStep of the cycle (nothing without lines).
  void AppendLineAt(uint64_t AStep, rtl::String& AOut) const {
    if (FOrder.empty()) return;
    const size_t i = static_cast<size_t>(AStep % FOrder.size());
    if (FCycleStarts.empty()) {
      FLines.AppendLine(static_cast<int>(FOrder[i]), AOut);
      return;
    }
    AOut.append(FCycleText.data() + FCycleStarts[i], FCycleStarts[i + 1] - FCycleStarts[i]);
  }

  // The lines in the order of the cycle, each decoded as it is reached (for analysing the
  // lines once, not for rows):  for (const rtl::String& line : list.Lines()) ...
  class TLineRange {
   public:
    class iterator {
     public:
      iterator(const TRotateList* AList, int AStep) : FList(AList), FStep(AStep) {}
      rtl::String operator*() const {
        rtl::String line;
        FList->AppendLineAt(static_cast<uint64_t>(FStep), line);
        return line;
      }
      iterator& operator++() {
        ++FStep;
        return *this;
      }
      bool operator!=(const iterator& AOther) const { return FStep != AOther.FStep; }

     private:
      const TRotateList* FList;
      int FStep;
    };
    explicit TLineRange(const TRotateList& AList) : FList(&AList) {}
    iterator begin() const { return iterator(FList, 0); }
    iterator end() const { return iterator(FList, FList->Count()); }

   private:
    const TRotateList* FList;
  };
  TLineRange Lines() const { return TLineRange(*this); }

 private:
  void Shuffle();
  // Decodes the lines in the order of the cycle into FCycleText (lists of moderate size).
  void DecodeCycle();

  rtl::String FName;
  rtl::TUtf8Lines FLines;        // in the file's order
  std::vector<uint32_t> FOrder;  // the cycle: indexes into FLines
  rtl::String FCycleText;        // the lines decoded, one after the other in the cycle's order
  std::vector<uint32_t> FCycleStarts;  // step i is FCycleText[FCycleStarts[i], [i + 1]); empty:
                                       // not decoded
};

// The next step of each list of a run (a line index before the wrap-around).
using TRotateCursor = std::vector<uint64_t>;
// Lines handed out in place of some of a list's own at the same steps of its cycle, such
// as lines read as patterns with their value tags marked. Only the lines that differ are
// kept, with one index per step of the cycle.
struct TRotateLineSwap {
  static constexpr uint32_t kOwnLine = UINT32_MAX;
  std::vector<uint32_t> at;  // per step of the cycle: an index into lines, or kOwnLine;
                             // empty when every line is the list's own
  std::vector<rtl::String> lines;
};
using TRotateLineTable = std::vector<TRotateLineSwap>;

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
  // list's next line, or by "(" + line + ")" when AAsPattern. Advances ACursor by one per
  // occurrence. Linear in the length of S for each list. True when something was replaced.
  // AScratch is the caller's buffer, reused between calls (one per thread: the lists are
  // shared and never written while rows are made). ALines, when given, holds the lines to
  // write in place of the lists' own.
  bool ReplaceNames(rtl::String& S, bool AAsPattern, TRotateCursor& ACursor, rtl::String& AScratch,
                    const TRotateLineTable* ALines = nullptr) const;

 private:
  std::vector<std::unique_ptr<TRotateList>> FLists;
};
