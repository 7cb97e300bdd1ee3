#include "generator/PatternHelp.h"

#include "generator/BuiltinLists.h"

namespace {

// Every tag template, what it yields and an example. The templates are the ones the
// generator and the value tags define (PredefinedTags.h, ValueTags.h); the help test checks
// that none is missing.
constexpr const char16_t* kTagHelp =
    u"Predefined tags (evaluated in every value; the \"predefined tags\" switch turns them off):\n"
    u"  %%=Name%%                  the value of column Name in the same row\n"
    u"                             e.g. Copy=%%=Email%%\n"
    u"  %%=Name:lower%%            the value transformed: :lower, :upper, :ascii (Latin letters\n"
    u"                             spelled in ASCII, \u00e9 as e, \u00df as ss; other characters\n"
    u"                             dropped), in the order written; also %%LIST:Name:upper%%\n"
    u"                             e.g. %%=first:ascii:lower%% -> bria for Bria\n"
    u"  %%ROW%%                    the row number, from 1              e.g. 1, 2, 3\n"
    u"  %%ROW:First,Increment%%    First, First+Increment...   e.g. %%ROW:1000,10%% -> 1000, 1010\n"
    u"  %%DATE%%                   today, yyyy-mm-dd                  e.g. 2026-12-15\n"
    u"  %%DATE:Start,End%%         a random day from Start to End (End may be a number of days)\n"
    u"                             e.g. %%DATE:2020-01-01,2024-12-31%%\n"
    u"  %%TIME%%                   the time now, hh:nn:ss             e.g. 14:05:09\n"
    u"  %%TIME:Start,End%%         a random time (End may be a number of seconds)\n"
    u"                             e.g. %%TIME:08:00:00,17:30:00%%\n"
    u"  %%DATETIME%%               now, yyyy-mm-dd hh:nn:ss\n"
    u"  %%DATETIME:Start,End%%     a random moment from Start to End\n"
    u"                             e.g. %%DATETIME:2024-01-01 00:00:00,2024-12-31 23:59:59%%\n"
    u"  %%FORMATDT:yyyy-mm-dd hh:nn:ss,Start,End%%\n"
    u"                             a random moment in a format of your own (now without Start\n"
    u"                             and End)   e.g. %%FORMATDT:dd/mm/yyyy,2024-01-01,2024-12-31%%\n"
    u"  The text of the tags above is read as a pattern first: write dd\\.mm for a dot.\n"
    u"  %%NUM:Min,Max%%            a number from Min to Max, each equally likely, with as many\n"
    u"                             decimals as the bounds have   e.g. %%NUM:0.00,99.99%% -> 7.05\n"
    u"                             e.g. %%NUM:1,100000%% for a random foreign key\n"
    u"  %%NULL:Percent%%           the whole value is NULL with this probability, else the tag\n"
    u"                             is removed   e.g. Phone=%%NULL:20%%[0-9]{7}\n"
    u"  %%LIST:Name%%              a random line of a built-in list or of a text file\n"
    u"                             e.g. %%LIST:first_names%%, %%LIST:/data/skus.txt%%\n"
    u"                             a file whose first line ends in a TAB and a number weights\n"
    u"                             each line by the number after its last TAB (US<TAB>40)\n"
    u"  %%UUID%%                   a random version-4 UUID, in lower case\n"
    u"                             e.g. 1b4e28ba-2fa1-41d2-883f-0016d3cca427\n"
    u"  %%PICK:Value=Weight,...%%  one of the values, each with the chance weight / sum of\n"
    u"                             weights (a weight is a number of 0 or more, 1 when left\n"
    u"                             out)   e.g. %%PICK:US=40,GB=20,DE=15%% -> US 8 times in 15\n"
    u"                             values are text as written: \\, \\= \\\\ for , = \\ in a "
    u"value;\n"
    u"                             unreadable weights stop the run\n"
    u"  %%REF:Table.Column%%       in a data set: that column of a random row of the table\n"
    u"                             e.g. %%REF:customers.id%%\n"
    u"  %%PARENT:Column%%          in a table made per parent: that column of its parent row\n"
    u"                             e.g. %%PARENT:id%%\n"
    u"  %%UNIQUE%%                 every value of the column different over the whole run,\n"
    u"                             uniform over the pattern's values; refused when the pattern\n"
    u"                             has fewer values than rows or can make a text two ways\n"
    u"                             e.g. email=[a-z]{5,8}[0-9]{3}@example\\.com%%UNIQUE%%\n"
    u"Shapes: a third item of %%NUM%%, %%DATE:Start,End%% or %%DATETIME:Start,End%% spreads\n"
    u"its values; never outside the bounds (unreadable shapes stop the run):\n"
    u"  normal:Mean,Deviation      a bell   e.g. %%NUM:0.00,999.99,normal:250,80%%\n"
    u"  lognormal:Median,Sigma     a long tail to the right   e.g. %%NUM:1,1000,lognormal:50,1%%\n"
    u"  exponential:Mean           Min plus an exponential distance\n"
    u"                             e.g. %%NUM:1,500,exponential:40%%\n"
    u"  zipf:Exponent              rank k = Value - Min + 1 with chance ~ 1/k^Exponent (whole\n"
    u"                             numbers)   e.g. %%NUM:1,1000000,zipf:1.1%%\n"
    u"  ordered                    values growing with the row: row k of R rows in the k-th of\n"
    u"                             R slices   e.g. %%NUM:1,1000000,ordered%%\n"
    u"  Dates: the mean of normal is a date (a moment for %%DATETIME%%), the other parameters\n"
    u"  are days (seconds), or end in d, h, m or s; lognormal, exponential and zipf count from\n"
    u"  the start   e.g. %%DATE:2020-01-01,2024-12-31,normal:2022-06-30,200%%; write \\. for\n"
    u"  a point in a date tag (lognormal:30,0\\.8).\n";

constexpr const char16_t* kLanguageHelp =
    u"Patterns: each column is a line Name=Pattern.\n"
    u"  abc              the characters themselves\n"
    u"  \\n \\r \\t         line feed, carriage return, tab\n"
    u"  \\x               any other character x literally: \\. \\( \\[ \\{ \\? \\| \\\\\n"
    u"                   (\\d is a literal d, not a digit: write [0-9])\n"
    u"  .                one printable ASCII character, drawn once per atom (.{3} gives xxx)\n"
    u"  [A-Z0-9_]        one character of the class: characters and ranges; no escapes and no\n"
    u"                   negation inside ([^a] is ^ or a)\n"
    u"  (ab|cd|ef)       a group; each alternative equally likely; a|b also works at the top\n"
    u"  x?               x or nothing\n"
    u"  x{3}  x{2,5}     x three times; two to five times, each count equally likely\n"
    u"                   ({2,} is exactly 2: give both counts)\n"
    u"  * and +          ordinary characters: write [a-z]{1,10}, not [a-z]+\n"
    u"  Example: Email=[a-z]{4,8}@(example|test)\\.(com|org)\n"
    u"\n"
    u"Macro tags: lines TagName=Pattern; the name stands for its pattern in every column\n"
    u"  e.g. %D%=[0-9] with Code=%D%{4}. Names are found anywhere, ignoring case: a name A also\n"
    u"  replaces the a in Banana, so use names that occur nowhere else (%A%, <A>).\n"
    u"Rotate lists: lines TagName=FilePath; each use takes the next line of the file, in a\n"
    u"  shuffled order that repeats   e.g. <CITY>=cities.txt with City=<CITY>\n"
    u"\n";

}  // namespace

rtl::String PatternHelpText() {
  rtl::String text = kLanguageHelp;
  text += kTagHelp;
  text += u"\nBuilt-in lists for %%LIST:Name%% (qvrn --lists shows their sizes):\n ";
  for (rtl::StringView name : kBuiltinListNames) {
    text += u' ';
    text += name;
  }
  text += u"\n\nqvrn --check warns about patterns that likely mean something else here.\n";
  return text;
}
