#include "generator/PatternParser.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "generator/CompiledPattern.h"

namespace {

using rtl::String;

// Writes the walk down as one line: an atom as Kind[begin,end) with its quantifier after it
// (?[b,e), {[b,e) ,c} with the comma's place, {unclosed@b}), (open,close for a group opened,
// |at for a bar, ; for the end of a sequence, !what@at for a part left unclosed.
class TTrace final : public TPatternParseListener {
 public:
  std::string text;

  void GroupOpened(size_t open, size_t close) override {
    Add("(" + std::to_string(open) + "," + std::to_string(close));
  }
  void AtomRead(const TPatternAtom& a) override {
    static const char* const kinds[] = {"Lit", "Esc",   "Dot", "Class",
                                        "[]",  "Group", "()",  "Opaque"};
    std::string s = kinds[static_cast<int>(a.kind)] + Range(a.begin, a.end);
    const TPatternQuantifier& q = a.quantifier;
    switch (q.kind) {
      case TPatternQuantifierKind::None: break;
      case TPatternQuantifierKind::Optional: s += "?" + Range(q.begin, q.end); break;
      case TPatternQuantifierKind::Count:
        s += "{" + Range(q.begin, q.end);
        if (q.comma != TPatternQuantifier::npos) s += " ," + std::to_string(q.comma);
        s += "}";
        break;
      case TPatternQuantifierKind::Unclosed:
        s += "{unclosed@" + std::to_string(q.begin) + "}";
        break;
    }
    // Every atom knows where its sequence ends; shown only when it is not the text's end.
    if (a.sequenceEnd != FLength) s += "/" + std::to_string(a.sequenceEnd);
    Add(s);
  }
  void BarRead(size_t at) override { Add("|" + std::to_string(at)); }
  void SequenceEnded() override { Add(";"); }
  void UnclosedFound(TPatternUnclosed what, size_t at) override {
    static const char* const names[] = {"group", "class", "deep"};
    Add(std::string("!") + names[static_cast<int>(what)] + "@" + std::to_string(at));
  }

  explicit TTrace(size_t length) : FLength(length) {}

 private:
  static std::string Range(size_t b, size_t e) {
    return "[" + std::to_string(b) + "," + std::to_string(e) + ")";
  }
  void Add(const std::string& s) { text += text.empty() ? s : " " + s; }
  size_t FLength;
};

std::string Walk(const String& pattern, const std::vector<size_t>* opaqueEnd = nullptr) {
  TTrace trace(pattern.size());
  ParsePattern(pattern, trace, opaqueEnd);
  return trace.text;
}

struct WalkCase {
  const char16_t* pattern;
  const char* walk;
};

TEST(PatternWalk, TellsEveryPartWithItsPlace) {
  const WalkCase cases[] = {
      {u"", ";"},
      // A surrogate pair is one character, also after a backslash.
      {u"a\U0001F600\\d.", "Lit[0,1) Lit[1,3) Esc[3,5) Dot[5,6) ;"},
      {u"\\\U0001F600x", "Esc[0,3) Lit[3,4) ;"},
      {u"a\\", "Lit[0,1) Lit[1,2) ;"},  // a trailing backslash is itself
      {u"[a-z]{2,5}[]?", "Class[0,5){[5,10) ,7} [][10,12)?[12,13) ;"},
      {u"a{1,2,3}", "Lit[0,1){[1,8) ,5} ;"},  // the last comma counts
      {u"a{3}?", "Lit[0,1){[1,4)} Lit[4,5) ;"},
      {u"{3}", "Lit[0,1) Lit[1,2) Lit[2,3) ;"},
      {u"|a|", "Lit[0,1) Lit[1,2) |2 ;"},  // a bar opening a sequence is a character
      {u"(a|)b", "(0,3 Lit[1,2)/3 |2 ; Group[0,4) Lit[4,5) ;"},
      {u"(x(y)?)", "(0,6 Lit[1,2)/6 (2,4 Lit[3,4)/4 ; Group[2,5)?[5,6)/6 ; Group[0,7) ;"},
      {u"()x", "()[0,2) Lit[2,3) ;"},
      // Unclosed parts end their sequence: the rest of it is not read.
      {u"a{2b", "Lit[0,1){unclosed@1} ;"},
      {u"a(bc", "Lit[0,1) !group@1 ;"},
      {u"a[bc", "Lit[0,1) !class@1 ;"},
      {u"(a[b)c", "(0,4 Lit[1,2)/4 !class@2 ; Group[0,5) Lit[5,6) ;"},
      {u"(a{1)c", "(0,4 Lit[1,2){unclosed@2}/4 ; Group[0,5) Lit[5,6) ;"},
  };
  for (const WalkCase& c : cases)
    EXPECT_EQ(Walk(c.pattern), c.walk) << rtl::StringToUtf8(c.pattern);
}

TEST(PatternWalk, OpaqueUnitsAreOneAtomAndHideTheirSyntax) {
  struct OpaqueCase {
    const char16_t* pattern;
    std::vector<std::pair<size_t, size_t>> units;
    const char* walk;
  };
  const OpaqueCase cases[] = {
      // No escape into a unit, and its ( is not seen.
      {u"\\A(x", {{1, 3}}, "Lit[0,1) Opaque[1,3) Lit[3,4) ;"},
      // The ] inside the unit does not close the class; the one after it does.
      {u"[A]B]c", {{1, 3}}, "Class[0,5) Lit[5,6) ;"},
      {u"X{2}|Y", {{0, 1}, {5, 6}}, "Opaque[0,1){[1,4)} |4 Opaque[5,6) ;"},
      // A unit right after a quantified atom is no quantifier of it.
      {u"a?}", {{2, 3}}, "Lit[0,1)?[1,2) Opaque[2,3) ;"},
  };
  for (const OpaqueCase& c : cases) {
    const String pattern = c.pattern;
    std::vector<size_t> ends(pattern.size() + 1, 0);
    for (const auto& [b, e] : c.units) ends[b] = e;
    EXPECT_EQ(Walk(pattern, &ends), c.walk) << rtl::StringToUtf8(pattern);
  }
}

TEST(PatternWalk, GroupsPastTheDepthLimitEndTheirSequence) {
  // Far deeper than any call stack would take: the walk keeps its own stack.
  const size_t depth = 200000;
  const String pattern = String(depth, u'(') + u"a" + String(depth, u')');
  const std::string walk = Walk(pattern);
  const std::string tooDeep = "!deep@" + std::to_string(kMaxGroupDepth);
  EXPECT_NE(walk.find(tooDeep), std::string::npos);
  EXPECT_EQ(walk.find("!deep@", walk.find(tooDeep) + 1), std::string::npos);
  EXPECT_EQ(walk.find("Lit"), std::string::npos);  // the a lies past the limit
  EXPECT_EQ(walk.substr(walk.size() - 17), "Group[0,400001) ;");
}

}  // namespace
