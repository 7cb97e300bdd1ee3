/*
 * Holds the help on the pattern language as constant tables of syntax, meaning and example,
 * grouped into sections, and renders them as plain text. PatternHelpSections hands out the tables
 * themselves so another view can format the same entries. PatternHelpText walks the sections in
 * order and writes each title, intro, item and note through AppendWrapped, which breaks text at
 * blanks to the line width. Item syntax sits two blanks in, and meanings and examples start at a
 * fixed column. The text ends with the names of the built-in lists from BuiltinListNamesText.
 */
#include "generator/PatternHelp.h"

#include <array>

#include "generator/BuiltinLists.h"

namespace {

// The tag templates are the ones the generator and the value tags define (PredefinedTags.h,
// ValueTags.h, UniqueValues.h); the help tests check that none is missing.

constexpr TPatternHelpItem kLanguage[] = {
    {u"abc", u"the characters themselves", u"Greeting=Hello"},
    {u"\\n \\r \\t", u"line feed, carriage return, tab", u""},
    {u"\\x",
     u"any other character x literally: \\. \\( \\[ \\{ \\? \\| \\\\ (\\d is a literal d, not a "
     u"digit: write [0-9])",
     u"Price=[0-9]{2}\\.[0-9]{2}"},
    {u".", u"one printable ASCII character, drawn once per atom (.{3} gives xxx)", u"Mark=."},
    {u"[A-Z0-9_]",
     u"one character of the class: characters and ranges; no escapes and no negation inside "
     u"([^a] is ^ or a)",
     u"Code=[A-Z0-9_]{6}"},
    {u"(ab|cd|ef)", u"a group; each alternative equally likely; a|b also works at the top",
     u"Size=(S|M|L|XL)"},
    {u"x?", u"x or nothing", u"Name=Ann(e)?"},
    {u"x{3}  x{2,5}",
     u"x three times; two to five times, each count equally likely ({2,} is exactly 2: give both "
     u"counts)",
     u"Pin=[0-9]{4}"},
    {u"* and +", u"ordinary characters: write [a-z]{1,10}, not [a-z]+", u""},
};

// An empty Example, as for REF and PARENT, makes PatternHelpText skip the e.g. line for that item.
constexpr TPatternHelpItem kTags[] = {
    {u"%%=Name%%", u"the value of column Name in the same row", u"Copy=%%=Email%%"},
    {u"%%=Name:lower%%",
     u"the value transformed: :lower, :upper, :ascii (Latin letters spelled in ASCII, \u00e9 as "
     u"e, \u00df as ss; other characters dropped), in the order written; also "
     u"%%LIST:Name:upper%%; %%=first:ascii:lower%% gives bria for Bria",
     u"Login=%%=first:ascii:lower%%"},
    {u"%%ROW%%", u"the row number, from 1: 1, 2, 3", u"Id=%%ROW%%"},
    {u"%%ROW:First,Increment%%", u"First, First+Increment, ...: %%ROW:1000,10%% gives 1000, 1010",
     u"Id=%%ROW:1000,10%%"},
    {u"%%DATE%%", u"today, yyyy-mm-dd: 2026-12-15", u"Created=%%DATE%%"},
    {u"%%DATE:Start,End%%", u"a random day from Start to End (End may be a number of days)",
     u"Born=%%DATE:2020-01-01,2024-12-31%%"},
    {u"%%TIME%%", u"the time now, hh:nn:ss: 14:05:09", u"At=%%TIME%%"},
    {u"%%TIME:Start,End%%", u"a random time (End may be a number of seconds)",
     u"Opens=%%TIME:08:00:00,17:30:00%%"},
    {u"%%DATETIME%%", u"now, yyyy-mm-dd hh:nn:ss", u"Stamp=%%DATETIME%%"},
    {u"%%DATETIME:Start,End%%", u"a random moment from Start to End",
     u"Stamp=%%DATETIME:2024-01-01 00:00:00,2024-12-31 23:59:59%%"},
    {u"%%FORMATDT:yyyy-mm-dd hh:nn:ss,Start,End%%",
     u"a random moment in a format of your own (now without Start and End)",
     u"Day=%%FORMATDT:dd/mm/yyyy,2024-01-01,2024-12-31%%"},
    {u"%%NUM:Min,Max%%",
     u"a number from Min to Max, each equally likely, with as many decimals as the bounds have: "
     u"%%NUM:0.00,99.99%% gives 7.05; %%NUM:1,100000%% makes a random foreign key",
     u"Price=%%NUM:0.00,99.99%%"},
    {u"%%NULL:Percent%%", u"the whole value is NULL with this probability, else the tag is removed",
     u"Phone=%%NULL:20%%[0-9]{7}"},
    {u"%%LIST:Name%%",
     u"a random line of a built-in list or of a text file (%%LIST:/data/skus.txt%%); a file whose "
     u"first line ends in a TAB and a number weights each line by the number after its last TAB "
     u"(US<TAB>40)",
     u"First=%%LIST:first_names%%"},
    {u"%%UUID%%", u"a random version-4 UUID, in lower case: 1b4e28ba-2fa1-41d2-883f-0016d3cca427",
     u"Key=%%UUID%%"},
    {u"%%PICK:Value=Weight,...%%",
     u"one of the values, each with the chance weight / sum of weights (a weight is a number of 0 "
     u"or more, 1 when left out): %%PICK:US=40,GB=20,DE=15%% gives US 8 times in 15; values are "
     u"text as written: \\, \\= \\\\ for , = \\ in a value; unreadable weights stop the run",
     u"Country=%%PICK:US=40,GB=20,DE=15%%"},
    {u"%%REF:Table.Column%%",
     u"in a data set: that column of a random row of the table: %%REF:customers.id%%", u""},
    {u"%%PARENT:Column%%",
     u"in a table made per parent: that column of its parent row: %%PARENT:id%%", u""},
    {u"%%UNIQUE%%",
     u"every value of the column different over the whole run, uniform over the pattern's "
     u"values; refused when the pattern has fewer values than rows or can make a text two ways",
     u"Email=[a-z]{5,8}[0-9]{3}@example\\.com%%UNIQUE%%"},
};

// Each example places the shape as the third item of a %%NUM%% tag, after Min and Max.
constexpr TPatternHelpItem kShapes[] = {
    {u"normal:Mean,Deviation", u"a bell", u"Amount=%%NUM:0.00,999.99,normal:250,80%%"},
    {u"lognormal:Median,Sigma", u"a long tail to the right",
     u"Visits=%%NUM:1,1000,lognormal:50,1%%"},
    {u"exponential:Mean", u"Min plus an exponential distance",
     u"Wait=%%NUM:1,500,exponential:40%%"},
    {u"zipf:Exponent", u"rank k = Value - Min + 1 with chance ~ 1/k^Exponent (whole numbers)",
     u"Product=%%NUM:1,1000000,zipf:1.1%%"},
    {u"ordered", u"values growing with the row: row k of R rows in the k-th of R slices",
     u"Serial=%%NUM:1,1000000,ordered%%"},
};

// Sections print in this order. The macro and rotate sections have an empty item span and empty
// notes, so only their title and intro are written. std::array deduces its size from the
// initializers.
constexpr std::array kSections = {
    TPatternHelpSection{u"Patterns: each column is a line Name=Pattern.", u"", kLanguage,
                        u"Example: Email=[a-z]{4,8}@(example|test)\\.(com|org)"},
    TPatternHelpSection{
        u"Macro tags: lines TagName=Pattern; the name stands for its pattern in every column",
        u"e.g. %D%=[0-9] with Code=%D%{4}. Names are found anywhere, ignoring case: a name A also "
        u"replaces the a in Banana, so use names that occur nowhere else (%A%, <A>).",
        {},
        u""},
    TPatternHelpSection{
        u"Rotate lists: lines TagName=FilePath; each use takes the next line of the file, in a "
        u"shuffled order that repeats",
        u"e.g. <CITY>=cities.txt with City=<CITY>",
        {},
        u""},
    TPatternHelpSection{
        u"Predefined tags (evaluated in every value; the \"predefined tags\" switch turns them "
        u"off):",
        u"", kTags,
        u"The text of the date and time tags is read as a pattern first: write dd\\.mm for a "
        u"dot."},
    TPatternHelpSection{
        u"Shapes: a third item of %%NUM%%, %%DATE:Start,End%% or %%DATETIME:Start,End%% spreads "
        u"its values; never outside the bounds (unreadable shapes stop the run):",
        u"", kShapes,
        u"Dates: the mean of normal is a date (a moment for %%DATETIME%%), the other parameters "
        u"are days (seconds), or end in d, h, m or s; lognormal, exponential and zipf count from "
        u"the start: %%DATE:2020-01-01,2024-12-31,normal:2022-06-30,200%%; write \\. for a point "
        u"in a date tag (lognormal:30,0\\.8)."},
};

// The wrapping keeps lines within this width, except for a single word longer than a line, which
// stands alone and overruns it.
constexpr size_t kLineWidth = 92;
// Meanings and examples start here. A syntax of 27 or more units (2 + 27 + 1 > 29) pushes its
// meaning to the next line.
constexpr size_t kMeaningColumn = 29;

// Appends AText broken at blanks into lines of at most kLineWidth characters, the first
// starting after AFirstLine (already in AOut, its length AUsed), the others indented by
// AIndent. A word longer than a line stands alone on its line.
void AppendWrapped(rtl::String& AOut, size_t AUsed, rtl::StringView AText, size_t AIndent) {
  // column counts the code units already on the current line, so AUsed must match what the caller
  // has written there.
  size_t column = AUsed;
  bool lineEmpty = true;
  size_t at = 0;
  while (at < AText.size()) {
    // Splitting at single blanks turns runs of blanks into empty words, which are skipped below,
    // so spacing collapses to one blank.
    size_t end = AText.find(u' ', at);
    if (end == rtl::StringView::npos) end = AText.size();
    const rtl::StringView word = AText.substr(at, end - at);
    // After the last word `at` lands one past the end, which ends the loop.
    at = end + 1;
    if (word.empty()) continue;
    // The blank and the word must both fit: at column 85 a 7-unit word needs 85 + 1 + 7 = 93 > 92,
    // so it wraps. The check is skipped on an empty line, which lets an overlong word stand alone.
    if (!lineEmpty && column + 1 + word.size() > kLineWidth) {
      AOut += u'\n';
      AOut.append(AIndent, u' ');
      column = AIndent;
      lineEmpty = true;
    }
    if (!lineEmpty) {
      AOut += u' ';
      ++column;
    }
    AOut += word;
    column += word.size();
    lineEmpty = false;
  }
  // Every call ends its line, so the next piece a caller appends starts on a fresh line.
  AOut += u'\n';
}

}  // namespace

// The span views the constant array, so it stays valid for the whole program.
std::span<const TPatternHelpSection> PatternHelpSections() { return kSections; }

rtl::String BuiltinListNamesText() {
  rtl::String text;
  // Names are joined by single blanks, with none leading or trailing.
  for (rtl::StringView name : kBuiltinListNames) {
    if (!text.empty()) text += u' ';
    text += name;
  }
  return text;
}

rtl::String PatternHelpText() {
  rtl::String text;
  for (const TPatternHelpSection& section : kSections) {
    // The title starts at column 0, and its continuation lines are indented by 2.
    AppendWrapped(text, 0, section.Title, 2);
    if (!section.Intro.empty()) {
      // The two blanks written here are the AUsed of 2 passed on, so intro lines align with their
      // continuations.
      text += u"  ";
      AppendWrapped(text, 2, section.Intro, 2);
    }
    for (const TPatternHelpItem& item : section.Items) {
      text += u"  ";
      text += item.Syntax;
      // Sizes are code units, so a character outside the BMP counts as two.
      size_t used = 2 + item.Syntax.size();
      // For a long syntax, the meaning starts on the next line, and used = 0 makes the padding the
      // full 29 blanks.
      if (used + 1 > kMeaningColumn) {
        text += u'\n';
        used = 0;
      }
      // Padding up to kMeaningColumn makes AUsed equal to that column for the wrapped meaning.
      text.append(kMeaningColumn - used, u' ');
      AppendWrapped(text, kMeaningColumn, item.Meaning, kMeaningColumn);
      if (!item.Example.empty()) {
        // AppendWrapped ended the meaning's line, so the example starts a new line padded to the
        // meaning column.
        text.append(kMeaningColumn, u' ');
        AppendWrapped(text, kMeaningColumn, u"e.g. " + rtl::String(item.Example), kMeaningColumn);
      }
    }
    if (!section.Notes.empty()) {
      text += u"  ";
      AppendWrapped(text, 2, section.Notes, 2);
    }
    // A blank line separates sections.
    text += u'\n';
  }
  // The list names follow on one line after two blanks and are not passed through AppendWrapped.
  text += u"Built-in lists for %%LIST:Name%% (qvrn --lists shows their sizes):\n  ";
  text += BuiltinListNamesText();
  text += u"\n\nqvrn --check warns about patterns that likely mean something else here.\n";
  return text;
}
