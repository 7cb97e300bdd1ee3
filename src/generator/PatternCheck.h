// The pattern check: reads a run's columns, macro tags and rotate tags the way the generator
// does and warns where a habit from other regular-expression languages, or a tag name,
// silently means something else here. It generates nothing and never changes the inputs;
// it only reads the %%LIST:%% files (whether they exist, and the weights in them). Patterns are
// read by the generator's own parser (ParsePattern), with macro and rotate names and value tags as
// single units, so the check sees every atom, group and quantifier where the generator sees it,
// however deep.
//
//   TPatternCheckInputs in;
//   in.Columns.Add(u"Phone=\\d{3}");
//   for (const TPatternWarning& w : CheckPatterns(in))
//     puts(w.Text());   // column Phone: \d is a literal d here; use [0-9]
#pragma once

#include <vector>

#include "rtl/StringList.h"
#include "rtl/Strings.h"

// What a warning is about.
enum class TPatternFinding {
  pfBackslashLetter,         // \d, \w, \s...: a backslash makes a letter literal
  pfPlusStar,                // + or * after an atom: ordinary characters
  pfCaretInClass,            // [^...]: ^ is a member, not a negation
  pfBackslashInClass,        // [\d]: a class has no escapes
  pfDotBetween,              // example.com: . is one random character
  pfOpenQuantifier,          // {2,}: exactly 2 (no open ranges)
  pfBadQuantifier,           // {x}, {1, 3}, {5,2}: numbers that do not say what was meant
  pfUnclosed,                // ( [ { without its end: the rest yields nothing
  pfUnknownTag,              // %%DATA:...%%: no predefined tag, stays as text
  pfBadTagParameters,        // %%NUM:a,b%%, %%NULL:x%%: the tag yields nothing; %%PICK:a=-1%%:
                             // the run is refused
  pfNameInName,              // a tag name inside another tag's name
  pfNameInText,              // a tag name in ordinary text (the a in Banana for a tag A)
  pfRotateNameSyntax,        // a rotate name with pattern syntax does not survive generation
  pfSqlDelimiter,            // SQL output with a delimiter other than a comma
  pfSpecialGroup,            // (?:...), (?=...): the ? and what follows it are literal characters
  pfAnchor,                  // ^abc$: ^ and $ are literal characters
  pfNamedClass,              // [[:alpha:]]: a class of [ : a l p h, then a literal ]
  pfLazyRepeat,              // a{1,3}?, a??: the last ? is a literal character
  pfBackReference,           // \1: a literal 1
  pfNoSuchColumn,            // %%=Name%% naming no column: the empty text
  pfUnknownList,             // %%LIST:Name%%: no built-in list and no such file
  pfTagRepeated,             // %%UUID%%{3}, %%ROW%%?: the quantifier takes the tag's last %
  pfTagInClass,              // [%%UUID%%]: one character of the class, never the tag
  pfReversedRange,           // %%DATE:2024-12-31,2024-01-01%%: counted forward from the start
  pfQuoteIsDelimiter,        // the quote and the delimiter are the same text
  pfRelationOutsideDataSet,  // %%REF%% or %%PARENT%% in a run of one table
  pfUniqueColumn,            // %%UNIQUE%% where the values cannot be proven different or
                             // counted (a?a, (ab|ab), a rotate name, another tag): refused
};

struct TPatternWarning {
  TPatternFinding Kind;
  rtl::String Where;  // "column Email", "macro tag %D%", "rotate tag <CITY>", "delimiter"
  rtl::String What;   // "\d is a literal d here"
  rtl::String Fix;    // "use [0-9]"
  // Where + ": " + What + "; " + Fix
  rtl::String Text() const;
};

// What the check reads: the memos' lines as typed and the switches that change how they
// are read.
struct TPatternCheckInputs {
  rtl::TStringList Columns;            // Name=Pattern
  rtl::TStringList MacroTagLines;      // TagName=Pattern
  rtl::TStringList Rotates;            // TagName=FilePath
  bool RotateAsPatterns = false;       // rotate lines are patterns
  bool EvaluatePredefinedTags = true;  // %%...%% tags are evaluated
  bool Sql = false;                    // the run writes SQL statements
  rtl::String Delimiter = u",";        // the text put between values (^t already a TAB)
};

// Every warning for the inputs, in order: each column (lines with a name), each macro tag's
// pattern, the tag names, the delimiter. Within a column, each finding once. A %%=Name%%
// is looked up among the columns' names.
std::vector<TPatternWarning> CheckPatterns(const TPatternCheckInputs& AInputs);

// The warnings for one pattern without macro or rotate tags (Where is empty). Predefined
// tags are read as tags when APredefinedTags: the parameters of %%NUM%%, %%NULL%%, %%LIST%%
// and %%UUID%% as they stand, the text of the other tags as pattern text (which it is to the
// generator: a '.' in %%FORMATDT:dd.mm.yyyy%% is a random character). No column names are
// known here, so a %%=Name%% is not looked up.
std::vector<TPatternWarning> CheckPattern(rtl::StringView APattern, bool APredefinedTags = true);
