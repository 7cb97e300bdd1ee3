#include "generator/RowProgram.h"

#include <algorithm>

#include "generator/TextSearch.h"
#include "generator/ValuePicture.h"
#include "rtl/AsciiText.h"
#include "rtl/SysUtils.h"

using rtl::String;
using rtl::StringView;

using value_picture::FindInPicture;
using value_picture::FindResult;
using value_picture::FindTagInPicture;
using value_picture::Found;
using value_picture::Hole;
using value_picture::HoleKind;
using value_picture::Picture;
using value_picture::Sym;
using value_picture::TagAt;

namespace {

// The draw ranks: the predefined kinds in their order, then the value tags written as
// text in the order of their kinds, then the marks.
uint8_t TagDrawRank(TPredefinedTagKind K) {
  const bool draws =
      K == ptDateRange || K == ptTimeRange || K == ptDateTimeRange || K == ptFormatDT;
  return draws ? static_cast<uint8_t>(1 + K) : 0;
}
uint8_t ValueDrawRank(TValueTagKind K) {
  return static_cast<uint8_t>(1 + kPredefinedTagCount + int(K));
}
constexpr uint8_t kMarkDrawRank = 1 + kPredefinedTagCount + kValueTagTemplates.size();

// Whether lines of one rotate list can bring the name of a later list into a value: a line
// holding it, a line that ends with its start or begins with its end, or a line inside it.
bool LinesMayFormName(const TRotateList& AList, StringView AName) {
  for (const String& line : AList.Lines()) {
    if (PosTextEx(AName, line, 1) > 0) return true;
    if (!line.empty() && line.size() < AName.size() && PosTextEx(line, AName, 1) > 0) return true;
    const size_t most = std::min(line.size(), AName.size() - 1);
    for (size_t k = 1; k <= most; ++k) {
      if (rtl::SameAsciiText(StringView(line).substr(line.size() - k), AName.substr(0, k)))
        return true;
      if (rtl::SameAsciiText(StringView(line).substr(0, k), AName.substr(AName.size() - k)))
        return true;
    }
  }
  return false;
}

// What a value of the units AUnits may hold once transformed: ASCII units mapped as the
// transforms map them, and any ASCII letter when the value may hold other units (ı upper is
// I, é folds to e).
TUnitSet TransformedUnits(TUnitSet AUnits, TTextTransforms ATransforms) {
  for (int i = 0; i < ATransforms.Count(); ++i) {
    TUnitSet out;
    out.wide = AUnits.wide;
    for (char16_t c = 0; c < 128; ++c) {
      if (!AUnits.ascii[c]) continue;
      switch (ATransforms.At(i)) {
        case TTextTransform::Lower: out.Add(rtl::AsciiLower(c)); break;
        case TTextTransform::Upper: out.Add(rtl::AsciiUpper(c)); break;
        case TTextTransform::Ascii: out.Add(c); break;
      }
    }
    if (AUnits.wide) {
      for (char16_t c = u'A'; c <= u'Z'; ++c) {
        out.Add(c);
        out.Add(rtl::AsciiLower(c));
      }
    }
    AUnits = out;
  }
  return AUnits;
}

}  // namespace

rtl::TFormatSettings TagReadingSettings() {
  rtl::TFormatSettings fs = rtl::TFormatSettings::Create();
  fs.DateSeparator = u'-';
  fs.ShortDateFormat = u"yyyy-mm-dd";
  fs.LongDateFormat = u"yyyy-mm-dd";
  fs.TimeSeparator = u':';
  fs.ShortTimeFormat = u"hh:nn";
  fs.LongTimeFormat = u"hh:nn:ss";
  return fs;
}

class TRowProgram::Compiler {
 public:
  Compiler(TRowProgram& AProgram, const TMacroTags& AMacros) : P(AProgram), FMacros(AMacros) {}

  void Run(const rtl::TStringList& AColumns) {
    const size_t n = static_cast<size_t>(AColumns.Count());
    P.FColumns.resize(n);
    P.FNames.resize(n);
    P.FTypes.resize(n);
    FPictures.resize(n);
    FRawUnits.resize(n);
    FFinalUnits.resize(n);
    const int lists = P.FRotates ? P.FRotates->Count() : 0;
    P.FRotateUses.assign(static_cast<size_t>(lists), 0);
    FLineUnits.resize(static_cast<size_t>(lists));
    FLineEmpty.assign(static_cast<size_t>(lists), false);
    const bool linePatterns = P.FOptions.predefined && P.FOptions.rotateAsPatterns;
    if (linePatterns) P.FPatternLines.resize(static_cast<size_t>(lists));
    for (int l = 0; l < lists; ++l) {
      if (linePatterns) MarkLineTags(l);
      for (const String& line : P.FRotates->List(l).Lines()) {
        // Lines may bring value tags as text: their lists and weights are read now, not
        // while rows are made.
        if (P.FOptions.predefined && !linePatterns)
          P.FValueTags.ResolveTagsIn(line, u"Rotate list " + P.FRotates->List(l).Name(),
                                     P.FRotates->List(l).Name());
        if (P.FOptions.predefined) {
          const String problem =
              FindRangeShapeProblem(line, linePatterns, P.FOptions.allowed, P.FSettings);
          if (!problem.empty())
            throw EBadTagParameters(u"Rotate list " + P.FRotates->List(l).Name() + u": " + problem,
                                    P.FRotates->List(l).Name());
        }
        FLineUnits[static_cast<size_t>(l)].AddText(line);
        if (line.empty()) FLineEmpty[static_cast<size_t>(l)] = true;
      }
      if (P.FRotates->List(l).Count() == 0) FLineEmpty[static_cast<size_t>(l)] = true;
    }
    for (size_t c = 0; c < n; ++c) {
      const String& line = AColumns.Get(static_cast<int>(c));
      const size_t eq = line.find(u'=');
      Column& col = P.FColumns[c];
      if (eq != String::npos) {
        P.FNames[c] = line.substr(0, eq);
        col.pattern = line.substr(eq + 1);
      }
      if (P.FOptions.expandMacros) FMacros.Expand(col.pattern, true);
      if (IsUnique(c)) {
        MakeUnique(c);
        continue;
      }
      if (P.FOptions.predefined && !NamesRotateList(col.pattern))
        P.FTypes[c] = InferColumnType(col.pattern, P.FOptions.allowed);
      if (P.FOptions.predefined) {
        // A date or moment range whose shape cannot be read stops the run here, before a
        // row is made, as a value tag's parameters do.
        const String problem =
            FindRangeShapeProblem(col.pattern, true, P.FOptions.allowed, P.FSettings);
        if (!problem.empty())
          throw EBadTagParameters(u"Column \"" + P.FNames[c] + u"\": " + problem, P.FNames[c]);
        const size_t firstPlan = P.FValueTags.Plans().size();
        P.FValueTags.MarkTags(col.pattern);
        P.FValueTags.RefuseBadTags(firstPlan, u"Column \"" + P.FNames[c] + u"\"", P.FNames[c]);
      }
      if (!col.pattern.empty())
        col.compiled = std::make_shared<const TCompiledPattern>(col.pattern);
      StageA(c);
    }
    for (size_t c = 0; c < n; ++c) {
      if (P.FColumns[c].a == AKind::Unique) continue;
      StageB(c);
      Column& col = P.FColumns[c];
      const bool rotates = std::any_of(col.aSteps.begin(), col.aSteps.end(),
                                       [](const AStep& s) { return s.kind == AStepKind::Rot; });
      if (col.a == AKind::Pieces && col.b == BKind::None && !rotates) {
        // Nothing to find in it after all: drawn whole, as one value.
        col.a = AKind::Whole;
        col.aSteps.clear();
      }
      col.lineOnly =
          col.a == AKind::Pieces && col.b == BKind::None && col.aSteps.size() == 1 && rotates;
    }
    if (P.FAnyGeneralTags) {
      // The general pass reads every column's text as stage A left it.
      for (Column& col : P.FColumns) col.rawLiterals = true;
    }
    for (Column& col : P.FColumns) {
      col.drawsInA =
          col.rawLiterals || std::any_of(col.aSteps.begin(), col.aSteps.end(),
                                         [](const AStep& s) { return s.kind != AStepKind::Lit; });
    }
  }

 private:
  bool HasLists() const { return P.FRotates && P.FRotates->Count() > 0; }

  // Takes the %%UNIQUE%% tags out of column c's pattern; true when it held one or the
  // column is named unique.
  bool IsUnique(size_t c) {
    bool unique = P.FOptions.predefined && TakeUniqueTags(P.FColumns[c].pattern);
    if (const auto* named = P.FOptions.uniqueColumns) {
      for (const String& name : *named)
        if (name == P.FNames[c]) unique = true;
    }
    return unique;
  }

  // A unique column: its value is the row's rank unranked, taken as it is (no rotate name
  // and no tag is read in it); only %%NULL:Percent%% may stand beside it, since a NULL is
  // no value that could repeat. Raises EBadTagParameters for what cannot be made unique.
  void MakeUnique(size_t c) {
    Column& col = P.FColumns[c];
    const String where = u"Column \"" + P.FNames[c] + u"\": ";
    auto refuse = [&](const String& why) {
      throw EBadTagParameters(where + why + u".", P.FNames[c]);
    };
    if (NamesRotateList(col.pattern))
      refuse(u"a unique column cannot hold a rotate list's name, whose lines may repeat");
    bool hasNull = false;
    for (size_t at = rtl::FindAsciiText(u"%%NULL:", col.pattern); at != String::npos;
         at = rtl::FindAsciiText(u"%%NULL:", col.pattern, at)) {
      const size_t end = col.pattern.find(u"%%", at + 7);
      if (end == String::npos) break;
      if (hasNull ||
          !ParseNullPercent(StringView(col.pattern).substr(at + 7, end - at - 7), col.uniqueNull))
        refuse(u"a unique column takes one %%NULL:Percent%% with a percent from 0 to 100");
      hasNull = true;
      col.pattern.erase(at, end + 2 - at);
    }
    const size_t tag = col.pattern.find(u"%%");
    if (tag != String::npos) {
      const size_t close = col.pattern.find(u"%%", tag + 2);
      const String shown = close == String::npos ? col.pattern.substr(tag)
                                                 : col.pattern.substr(tag, close + 2 - tag);
      refuse(u"a unique column holds no tag but %%UNIQUE%% and %%NULL:Percent%%, and no %% (" +
             shown + u")");
    }
    col.compiled = std::make_shared<const TCompiledPattern>(col.pattern);
    String problem;
    // The key: the run's seed, the column's name (FNV-1a) and its place.
    uint64_t key = 0xCBF29CE484222325ull;
    for (char16_t u : P.FNames[c]) key = (key ^ u) * 0x100000001B3ull;
    key = P.FOptions.uniqueSeed ^ (key * 0x9E3779B97F4A7C15ull + c);
    col.unique = TUniqueValues::Build(*col.compiled, key, problem);
    if (!col.unique) refuse(u"its values cannot be proven different: " + problem);
    col.a = AKind::Unique;
    col.b = hasNull ? BKind::UniqueNull : BKind::None;
    // Neither tags nor rotate names are read in its values.
    if (P.FOptions.predefined) P.FTypes[c] = InferColumnType(col.pattern, P.FOptions.allowed);
    FRawUnits[c] = col.compiled->Units();
    FFinalUnits[c] = FRawUnits[c];
  }

  // A rotate list's name stands in APattern: its lines replace it, whatever the tags say.
  bool NamesRotateList(StringView APattern) const {
    for (int l = 0; HasLists() && l < P.FRotates->Count(); ++l)
      if (PosTextEx(P.FRotates->List(l).Name(), APattern, 1) > 0) return true;
    return false;
  }

  // Lines read as patterns get their value tags marked as a column's pattern does, so the
  // tags' parameters (a file name with a dot) stay as written.
  void MarkLineTags(int l) {
    TRotateLineSwap& swap = P.FPatternLines[static_cast<size_t>(l)];
    size_t step = 0;
    for (String line : P.FRotates->List(l).Lines()) {
      if (line.find(u"%%") != String::npos) {
        const String written = line;
        const size_t firstPlan = P.FValueTags.Plans().size();
        P.FValueTags.MarkTags(line);
        P.FValueTags.RefuseBadTags(firstPlan, u"Rotate list " + P.FRotates->List(l).Name(),
                                   P.FRotates->List(l).Name());
        if (line != written) {
          if (swap.at.empty())
            swap.at.assign(static_cast<size_t>(P.FRotates->List(l).Count()),
                           TRotateLineSwap::kOwnLine);
          swap.at[step] = static_cast<uint32_t>(swap.lines.size());
          swap.lines.push_back(std::move(line));
        }
      }
      ++step;
    }
  }

  // Stage A as a text pass: the pattern drawn whole, then the rotate names replaced.
  void GeneralStageA(size_t c) {
    Column& col = P.FColumns[c];
    Picture& pic = FPictures[c];
    col.a = AKind::General;
    P.FRotateUsesFixed = false;
    FRawUnits[c].AddEverything();
    pic.syms.clear();
    pic.holes.clear();
    pic.AddHole(Hole{HoleKind::Gen, kWholePattern, FRawUnits[c], true});
    FGeneralA.push_back(c);
  }

  void StageA(size_t c) {
    Column& col = P.FColumns[c];
    Picture& pic = FPictures[c];
    const bool lists = HasLists();
    if (lists && P.FOptions.rotateAsPatterns) {
      if (RotateAsPattern(c)) return;
    }
    if (!col.compiled) {
      col.a = AKind::Whole;
      FRawUnits[c] = TUnitSet();
      return;
    }
    if (!P.FOptions.plan) {
      // Nothing is planned, so no picture is needed. Lines read as patterns are found in
      // the pattern (above), never in what it draws.
      if (lists && !P.FOptions.rotateAsPatterns) {
        GeneralStageA(c);
      } else {
        col.a = AKind::Whole;
      }
      return;
    }
    std::vector<TCompiledPattern::TPiece> pieces;
    if (col.compiled->TopPieces(pieces)) {
      for (const auto& piece : pieces) {
        if (piece.literal) {
          pic.AddLiteral(piece.text);
        } else {
          pic.AddHole(Hole{HoleKind::Gen, piece.item, piece.units, piece.mayBeEmpty});
        }
      }
    } else {
      pic.AddHole(Hole{HoleKind::Gen, kWholePattern, col.compiled->Units(), true});
    }
    if (lists && !P.FOptions.rotateAsPatterns && !RotatePass(pic)) {
      // Where rotate names stand depends on what is drawn: the general pass, every row.
      GeneralStageA(c);
      return;
    }
    FRawUnits[c] = pic.Units();
    // Stage A steps: literal runs, drawn pieces and rotate lines, left to right.
    uint32_t slot = 0;
    bool onlyWhole = true;
    ForEachPart(
        pic,
        [&](uint32_t at, uint32_t length) {
          col.aSteps.push_back(AStep{AStepKind::Lit, at, length});
          onlyWhole = false;
        },
        [&](Hole& h) {
          h.slot = slot++;
          if (h.kind == HoleKind::Rot) {
            col.aSteps.push_back(AStep{AStepKind::Rot, h.index, 0});
            ++P.FRotateUses[h.index];
            onlyWhole = false;
          } else {
            col.aSteps.push_back(AStep{AStepKind::Gen, h.index, 0});
            if (h.index != kWholePattern) onlyWhole = false;
          }
        });
    col.a = onlyWhole ? AKind::Whole : AKind::Pieces;
  }

  // Rotate lines read as patterns: the names are found in the pattern's text itself.
  // Returns false when the pattern holds no name (the column is then an ordinary one).
  bool RotateAsPattern(size_t c) {
    Column& col = P.FColumns[c];
    TRotateCursor counts(static_cast<size_t>(P.FRotates->Count()), 0);
    String text = col.pattern, scratch;
    if (!P.FRotates->ReplaceNames(text, true, counts, scratch)) return false;
    col.a = AKind::RotateAsPattern;
    // The count is the same every row unless a line brings a later list's name (or the
    // parentheses around a line complete one).
    for (int l = 0; l < P.FRotates->Count(); ++l) {
      if (counts[static_cast<size_t>(l)] == 0) continue;
      for (int m = l + 1; m < P.FRotates->Count(); ++m) {
        const String& name = P.FRotates->List(m).Name();
        if (name.find_first_of(u"()") != String::npos ||
            LinesMayFormName(P.FRotates->List(l), name))
          P.FRotateUsesFixed = false;
      }
      P.FRotateUses[static_cast<size_t>(l)] += counts[static_cast<size_t>(l)];
    }
    FRawUnits[c].AddEverything();
    FPictures[c].AddHole(Hole{HoleKind::Gen, kWholePattern, FRawUnits[c], true});
    FGeneralA.push_back(c);
    return true;
  }

  // Replaces the rotate names of the picture by holes, list by list as the text pass does.
  // False when where a name stands depends on what is drawn.
  bool RotatePass(Picture& pic) {
    const TRotateLists& lists = *P.FRotates;
    for (int l = 0; l < lists.Count(); ++l) {
      const String& name = lists.List(l).Name();
      bool used = false;
      for (size_t from = 0;;) {
        const FindResult r = FindInPicture(pic, name, from, true);
        if (r.kind == Found::Ambiguous) return false;
        if (r.kind == Found::None) break;
        Hole h{HoleKind::Rot, static_cast<uint32_t>(l), FLineUnits[static_cast<size_t>(l)],
               FLineEmpty[static_cast<size_t>(l)], true};
        pic.Replace(r.at, r.at + name.size(), &h);
        from = r.at + 1;
        used = true;
      }
      if (!used) continue;
      for (int m = l + 1; m < lists.Count(); ++m) {
        if (LinesMayFormName(lists.List(l), lists.List(m).Name())) return false;
      }
    }
    return true;
  }

  void StageB(size_t c) {
    Column& col = P.FColumns[c];
    const bool generalA = std::find(FGeneralA.begin(), FGeneralA.end(), c) != FGeneralA.end();
    if (!P.FOptions.predefined) {
      col.b = BKind::None;
      FFinalUnits[c] = FRawUnits[c];
      return;
    }
    if (generalA || !P.FOptions.plan || !PlanTags(c)) {
      col.b = BKind::General;
      P.FAnyGeneralTags = true;
      FFinalUnits[c].AddEverything();
      return;
    }
  }

  // Plans the predefined tags of column c as stage B steps; false when they cannot be
  // planned (the general pass then runs for this column).
  bool PlanTags(size_t c) {
    Column& col = P.FColumns[c];
    Picture pic = FPictures[c];
    if (!pic.Units().Has(u'%') && !pic.Units().Has(kValueTagMark)) {
      col.b = BKind::None;
      FFinalUnits[c] = FRawUnits[c];
      return true;
    }
    bool changed = false;
    TagAt tag;
    for (int k = 0; k < kPredefinedTagCount; ++k) {
      const auto kind = static_cast<TPredefinedTagKind>(k);
      if ((P.FOptions.allowed & PredefinedTagBit(kind)) == 0) continue;
      for (size_t from = 0;;) {
        const Found found = FindTagInPicture(pic, PredefinedTagPrefix(kind),
                                             PredefinedTagHasParams(kind), from, tag);
        if (found == Found::Ambiguous) return false;
        if (found == Found::None) break;
        Hole h{HoleKind::Tag, 0, {}, false};
        bool empty = false;
        if (kind == ptColumn) {
          TTextTransforms transforms;
          const int j = FindColumnReference(P.FNames, tag.params, transforms);
          if (j < 0) {
            empty = true;
          } else if (static_cast<size_t>(j) < c) {
            h = Hole{HoleKind::CopyFinal, static_cast<uint32_t>(j),
                     TransformedUnits(FFinalUnits[static_cast<size_t>(j)], transforms), true};
            h.transforms = transforms.Steps;
          } else if (static_cast<size_t>(j) == c || FRawUnits[static_cast<size_t>(j)].Has(u'%') ||
                     FRawUnits[static_cast<size_t>(j)].Has(kValueTagMark)) {
            // Its own text, or a column to the right whose tags this value evaluates anew.
            return false;
          } else {
            h = Hole{HoleKind::CopyRaw, static_cast<uint32_t>(j),
                     TransformedUnits(FRawUnits[static_cast<size_t>(j)], transforms), true};
            h.transforms = transforms.Steps;
          }
        } else {
          TTagPlan plan = PlanTag(kind, tag.params, P.FSettings);
          // A shape that cannot be read stays a step, which raises its problem.
          if (!plan.valid && plan.problem.empty()) {
            empty = true;
          } else {
            h.index = static_cast<uint32_t>(P.FPlans.size());
            const StringView units = TagResultUnits(kind);
            if (units.empty()) {
              h.units.AddEverything();
            } else {
              h.units.AddText(units);
              h.units.Add(rtl::DefaultFormatSettings().TimeSeparator);
            }
            h.mayBeEmpty = kind != ptRow;  // a row range past 64 bits is empty
            h.drawRank = TagDrawRank(kind);
            P.FPlans.push_back(std::move(plan));
          }
        }
        pic.Replace(tag.at, tag.end, empty ? nullptr : &h);
        from = tag.at + (empty ? 0 : 1);
        changed = true;
      }
    }
    if (!PlanValueTagTexts(pic, changed) || !PlanValueTags(pic, changed)) return false;
    // The steps draw left to right; where that is not the general pass's order, the values
    // would differ from the same draws.
    uint8_t lastRank = 0;
    for (const Sym& sym : pic.syms) {
      const uint8_t rank = sym.hole < 0 ? 0 : pic.holes[static_cast<size_t>(sym.hole)].drawRank;
      if (rank == 0) continue;
      if (rank < lastRank) return false;
      lastRank = rank;
    }
    FFinalUnits[c] = pic.Units();
    if (!changed) {
      col.b = BKind::None;
      return true;
    }
    col.b = BKind::Planned;
    col.rawLiterals = false;
    ForEachPart(
        pic,
        [&](uint32_t at, uint32_t length) {
          col.bSteps.push_back(BStep{BStepKind::Lit, at, length});
        },
        [&](const Hole& h) {
          switch (h.kind) {
            case HoleKind::Gen:
            case HoleKind::Rot: col.bSteps.push_back(BStep{BStepKind::Piece, h.slot, 0}); break;
            case HoleKind::Tag: col.bSteps.push_back(BStep{BStepKind::Tag, h.index, 0}); break;
            case HoleKind::Value: col.bSteps.push_back(BStep{BStepKind::Value, h.index, 0}); break;
            case HoleKind::CopyFinal:
              col.bSteps.push_back(BStep{BStepKind::CopyFinal, h.index, h.transforms});
              break;
            case HoleKind::CopyRaw:
              col.bSteps.push_back(BStep{BStepKind::CopyRaw, h.index, h.transforms});
              break;
          }
        });
    return true;
  }

  // Replaces the value tags that the picture's text forms by holes, as the general pass
  // evaluates them after the predefined tags: each kind in turn over the whole text. False
  // where what is drawn decides whether or where such a tag stands.
  bool PlanValueTagTexts(Picture& pic, bool& changed) {
    TagAt tag;
    for (size_t k = 0; k < kValueTagTemplates.size(); ++k) {
      const auto kind = static_cast<TValueTagKind>(k);
      for (size_t from = 0;;) {
        const Found found = FindTagInPicture(pic, TValueTagTable::Prefix(kind),
                                             TValueTagTable::HasParams(kind), from, tag);
        if (found == Found::Ambiguous) return false;
        if (found == Found::None) break;
        const uint32_t index = P.FValueTags.PlanText(kind, tag.params);
        ReplaceByValue(pic, tag.at, tag.end, index, ValueDrawRank(kind));
        from = tag.at + (P.FValueTags.Plans()[index].valid ? 1 : 0);
        changed = true;
      }
    }
    return true;
  }

  // Replaces the value tags' marks of the picture by holes, left to right, after the
  // predefined tags and the value tags written as text. False when a drawn part could hold
  // a mark.
  bool PlanValueTags(Picture& pic, bool& changed) {
    for (const Hole& h : pic.holes) {
      if (h.units.Has(kValueTagMark)) return false;
    }
    for (size_t i = 0; i + 1 < pic.syms.size(); ++i) {
      const Sym& mark = pic.syms[i];
      const Sym& which = pic.syms[i + 1];
      if (mark.hole >= 0 || which.hole >= 0 || mark.ch != kValueTagMark) continue;
      const TValueTagPlan* plan = P.FValueTags.PlanOfMark(which.ch);
      if (plan == nullptr) continue;
      changed = true;
      ReplaceByValue(pic, i, i + 2, static_cast<uint32_t>(plan - P.FValueTags.Plans().data()),
                     kMarkDrawRank);
      if (!plan->valid) --i;
    }
    return true;
  }

  // Replaces syms [from, to) by the hole of a value tag's plan, or by nothing when the
  // plan is not valid (the tag yields the empty string).
  void ReplaceByValue(Picture& pic, size_t from, size_t to, uint32_t index, uint8_t drawRank) {
    const TValueTagPlan& plan = P.FValueTags.Plans()[index];
    if (!plan.valid) {
      pic.Replace(from, to, nullptr);
      return;
    }
    Hole h{HoleKind::Value,
           index,
           {},
           plan.kind != TValueTagKind::Num && plan.kind != TValueTagKind::Uuid};
    h.units.AddText(P.FValueTags.ResultUnits(plan));
    h.drawRank = drawRank;
    pic.Replace(from, to, &h);
  }

  // Calls ALiteral(offset, length) for each run of literal units (their text stored in the
  // program's text) and AHole(hole) for each hole, left to right.
  template <class LiteralFn, class HoleFn>
  void ForEachPart(Picture& pic, LiteralFn ALiteral, HoleFn AHole) {
    for (size_t i = 0; i < pic.syms.size();) {
      if (pic.syms[i].hole >= 0) {
        AHole(pic.holes[static_cast<size_t>(pic.syms[i].hole)]);
        ++i;
        continue;
      }
      const uint32_t at = static_cast<uint32_t>(P.FText.size());
      for (; i < pic.syms.size() && pic.syms[i].hole < 0; ++i) P.FText.push_back(pic.syms[i].ch);
      ALiteral(at, static_cast<uint32_t>(P.FText.size() - at));
    }
  }

  TRowProgram& P;
  const TMacroTags& FMacros;
  std::vector<Picture> FPictures;  // each column after stage A
  std::vector<TUnitSet> FRawUnits, FFinalUnits;
  std::vector<TUnitSet> FLineUnits;
  std::vector<bool> FLineEmpty;
  std::vector<size_t> FGeneralA;  // columns whose stage A is a text pass
};

std::shared_ptr<const TRowProgram> TRowProgram::Compile(
    const rtl::TStringList& AColumns, const TMacroTags& AMacros,
    std::shared_ptr<const TRotateLists> ARotates, const TRowProgramOptions& AOptions) {
  auto program = std::shared_ptr<TRowProgram>(new TRowProgram());
  program->FRotates = std::move(ARotates);
  program->FOptions = AOptions;
  program->FSettings = TagReadingSettings();
  program->FValueTags.SetRelationNames(AOptions.relations);
  Compiler(*program, AMacros).Run(AColumns);
  program->FindRandomStages();
  program->FindByteColumns();
  return program;
}
String TRowProgram::Describe(int i) const {
  const Column& col = FColumns[static_cast<size_t>(i)];
  String out = u"A: ";
  auto text = [&](uint32_t at, uint32_t len) { return StringView(FText).substr(at, len); };
  switch (col.a) {
    case AKind::Whole: out += u"whole"; break;
    case AKind::General: out += u"general"; break;
    case AKind::RotateAsPattern: out += u"pattern with lines"; break;
    case AKind::Unique: out += u"unique"; break;
    case AKind::Pieces:
      for (size_t k = 0; k < col.aSteps.size(); ++k) {
        const AStep& s = col.aSteps[k];
        if (k) out += u' ';
        if (s.kind == AStepKind::Lit) {
          out += u"lit(";
          out += text(s.index, s.length);
          out += u')';
        } else if (s.kind == AStepKind::Gen) {
          out += s.index == kWholePattern ? u"whole" : u"gen";
        } else {
          out += u"rot(" + rtl::IntToStr(s.index) + u")";
        }
      }
      break;
  }
  out += u" | B: ";
  switch (col.b) {
    case BKind::None: out += u"none"; break;
    case BKind::General: out += u"general"; break;
    case BKind::UniqueNull: out += u"null"; break;
    case BKind::Planned:
      for (size_t k = 0; k < col.bSteps.size(); ++k) {
        const BStep& s = col.bSteps[k];
        if (k) out += u' ';
        switch (s.kind) {
          case BStepKind::Lit: out += u"lit(" + String(text(s.index, s.length)) + u")"; break;
          case BStepKind::Piece: out += u"piece(" + rtl::IntToStr(s.index) + u")"; break;
          case BStepKind::Tag: {
            const StringView prefix = PredefinedTagPrefix(FPlans[s.index].kind);
            out += u"tag(" + String(prefix) + u")";
            break;
          }
          case BStepKind::Value: {
            const StringView t =
                kValueTagTemplates[static_cast<size_t>(FValueTags.Plans()[s.index].kind)];
            out += u"value(" + String(t.substr(0, t.find_first_of(u":%", 2))) + u")";
            break;
          }
          case BStepKind::CopyFinal:
          case BStepKind::CopyRaw: {
            out += s.kind == BStepKind::CopyFinal ? u"copy(" : u"copy-drawn(";
            out += rtl::IntToStr(s.index);
            const TTextTransforms transforms{s.length};
            for (int t = 0; t < transforms.Count(); ++t) {
              static constexpr const char16_t* kNames[] = {u"", u":lower", u":upper", u":ascii"};
              out += kNames[static_cast<int>(transforms.At(t))];
            }
            out += u")";
            break;
          }
        }
      }
      break;
  }
  return out;
}
