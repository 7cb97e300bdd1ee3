/*
 * Tests of searching a picture of a value, which is a row of literal units and holes, where each
 * hole stands for one unit from a set and may also yield nothing or be opaque to names. Draw
 * builds pictures from a compact text form. FindInPicture then reports whether every value the
 * picture can yield holds a needle at one fixed place (At), holds it nowhere (None), or may hold
 * it depending on the holes (Ambiguous). FindTagInPicture applies the same test to a tag and its
 * parameters, and Replace swaps a span of symbols for a hole or removes it.
 */
#include "generator/ValuePicture.h"

#include <gtest/gtest.h>

#include <string>

#include "rtl/Strings.h"

namespace {

using value_picture::FindInPicture;
using value_picture::FindResult;
using value_picture::FindTagInPicture;
using value_picture::Found;
using value_picture::Hole;
using value_picture::HoleKind;
using value_picture::Picture;
using value_picture::TagAt;

// A picture written as text: literal units as they are, and a hole as [units] followed by
// ? when it may yield nothing and by # when it is a rotate line (opaque to names).
Picture Draw(std::u16string_view text) {
  Picture pic;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'[') {
      pic.AddLiteral(text.substr(i, 1));
      continue;
    }
    // Each '[' in the test pictures has a matching ']'. The units between them become the hole's
    // set.
    const size_t close = text.find(u']', i);
    // A hole starts as one that must yield a unit and is visible to names. The markers that follow
    // the ']' can change both.
    Hole h{HoleKind::Gen, 0, {}, false};
    h.units.AddText(text.substr(i + 1, close - i - 1));
    // The loop leaves i on the last marker, so the outer ++i steps past it. For "a[rx]OW", i stops
    // at the ']' (4) and the next unit read is 'O'.
    for (i = close; i + 1 < text.size() && (text[i + 1] == u'?' || text[i + 1] == u'#'); ++i) {
      if (text[i + 1] == u'?') h.mayBeEmpty = true;
      if (text[i + 1] == u'#') h.opaqueToNames = true;
    }
    pic.AddHole(h);
  }
  return pic;
}

// Gives each Found a printable name so that a mismatch in EXPECT_STREQ shows readable kinds. "?"
// covers a value outside the enum.
const char* Name(Found f) {
  switch (f) {
    case Found::None: return "None";
    case Found::At: return "At";
    case Found::Ambiguous: return "Ambiguous";
  }
  return "?";
}

TEST(ValuePicture, FindSaysWhetherEveryValueHoldsTheTextAndWhere) {
  struct Case {
    const char* what;
    std::u16string_view picture, needle;
    size_t from;
    bool forNames;
    Found kind;
    size_t at;  // for At
  };
  // Both from and at count symbols, with a hole counting as one. In "[<A>]#<A>" the literal "<A>"
  // therefore starts at 1.
  const Case cases[] = {
      {"literal text, case ignored", u"xx%%ROW%%", u"%%row%%", 0, false, Found::At, 2},
      {"absent from the literals", u"abc", u"x", 0, false, Found::None, 0},
      {"holes that cannot yield it", u"a[0123456789]b", u"ROW", 0, false, Found::None, 0},
      {"a hole may start it", u"a[rx]OW", u"ROW", 0, false, Found::Ambiguous, 0},
      {"a hole may go on with it", u"%%R[oO]W%%", u"%%ROW%%", 0, false, Found::Ambiguous, 0},
      {"a hole that always yields breaks it", u"%%R[xy]OW%%", u"%%ROW%%", 0, false, Found::None, 0},
      {"matched across a hole that may be empty", u"%%R[xy]?OW%%", u"%%ROW%%", 0, false,
       Found::Ambiguous, 0},
      {"found before a hole that could hold it", u"ab<A>[<]", u"<A>", 0, false, Found::At, 2},
      {"searched from a position on", u"<A>x<A>", u"<A>", 1, false, Found::At, 4},
      {"a rotate line is opaque to names", u"[<A>]#<A>", u"<A>", 0, true, Found::At, 1},
      {"but not to tags", u"[<A>]#<A>", u"<A>", 0, false, Found::Ambiguous, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // forNames set to true makes rotate-line holes opaque, so only the literals around them can
    // hold the needle.
    const FindResult r = FindInPicture(Draw(c.picture), c.needle, c.from, c.forNames);
    EXPECT_STREQ(Name(r.kind), Name(c.kind));
    if (c.kind == Found::At) {
      EXPECT_EQ(r.at, c.at);
    }
  }
}

TEST(ValuePicture, FindTagTakesItsParametersOnlyWhenTheyAreLiteral) {
  struct Case {
    const char* what;
    std::u16string_view picture, prefix;
    bool hasParams;
    Found kind;
    size_t at, end;
    std::u16string_view params;
  };
  const Case cases[] = {
      {"parameters up to the closing %%", u"x%%DATE:2020-01-01,5%%y", u"%%DATE:", true, Found::At,
       1, 22, u"2020-01-01,5"},
      {"a tag without parameters", u"a%%ROW%%b", u"%%ROW%%", false, Found::At, 1, 8, u""},
      {"a hole among the parameters", u"%%DATE:[0123456789]%%", u"%%DATE:", true, Found::Ambiguous,
       0, 0, u""},
      {"a hole that may close it", u"%%DATE:1,2[%]", u"%%DATE:", true, Found::Ambiguous, 0, 0, u""},
      {"left unclosed", u"%%DATE:2020", u"%%DATE:", true, Found::None, 0, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TagAt tag;
    // params is preset so that a found tag has to overwrite it. Cases that are not At leave it
    // unchecked.
    tag.params = u"left from before";
    const Found kind = FindTagInPicture(Draw(c.picture), c.prefix, c.hasParams, 0, tag);
    EXPECT_STREQ(Name(kind), Name(c.kind));
    if (c.kind != Found::At) continue;
    EXPECT_EQ(tag.at, c.at);
    EXPECT_EQ(tag.end, c.end);
    EXPECT_EQ(tag.params, rtl::String(c.params));
  }
}

TEST(ValuePicture, ReplacingTextByAHoleChangesWhatTheValueMayHold) {
  Picture pic = Draw(u"a<A>b");
  Hole line{HoleKind::Rot, 0, {}, false, true};
  line.units.AddText(u"xy");
  // Symbols 1 up to 4 (exclusive), the literal "<A>", become the one hole, which leaves 'a', the
  // hole and 'b'. Units() then holds what the hole may yield and no longer holds the '<' it
  // replaced.
  pic.Replace(1, 4, &line);
  ASSERT_EQ(pic.syms.size(), 3u);
  EXPECT_TRUE(pic.HasHoleIn(1, 2));
  EXPECT_FALSE(pic.HasHoleIn(0, 1));
  EXPECT_TRUE(pic.Units().Has(u'x'));
  EXPECT_FALSE(pic.Units().Has(u'<'));
  // A null hole removes the span outright. Dropping 'a' also drops it from Units().
  pic.Replace(0, 1, nullptr);
  EXPECT_EQ(pic.syms.size(), 2u);
  EXPECT_FALSE(pic.Units().Has(u'a'));
  EXPECT_TRUE(pic.Units().Has(u'b'));
}

}  // namespace
