// qvrn's manual page and bash completion against the options qvrn defines and the choices
// of run/OutputChoices: each option has an entry of its own in the manual page and is offered
// by the completion, and each value of an option that takes a fixed set is named in that
// option's entry and offered after it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "cli/CommandOptions.h"
#include "run/OutputChoices.h"

namespace {

const std::string kManualPage = QUORVANE_TEST_DATA "/../../docs/qvrn.1";
const std::string kCompletion = QUORVANE_TEST_DATA "/../../data/completion/qvrn";

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Matches(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
    found.push_back((*it)[1]);
  return found;
}

bool Holds(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// One entry of the manual page: an option's paragraph (.TP, its tag line, its text).
struct ManEntry {
  std::vector<std::string> options;  // named on the tag line
  std::vector<std::string> words;    // every word of the tag line and the text
};

std::vector<ManEntry> ManEntries(std::string page) {
  // Troff's escapes of a minus and of the fonts; what is left reads as plain words.
  page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
  page = std::regex_replace(page, std::regex(R"(\\f[BIRP])"), " ");
  const std::regex option(R"((?:^|[^\w-])(--?[A-Za-z][\w-]*))");
  const std::regex word(R"(([A-Za-z][\w-]*))");
  std::vector<ManEntry> entries;
  std::istringstream lines(page);
  std::string line;
  bool tagLine = false;
  while (std::getline(lines, line)) {
    if (line.starts_with(".TP")) {
      entries.emplace_back();
      tagLine = true;
      continue;
    }
    if (line.starts_with(".SS") || line.starts_with(".SH")) {
      tagLine = false;
      entries.emplace_back();  // text that belongs to no option's entry
      continue;
    }
    if (entries.empty()) continue;
    if (tagLine) entries.back().options = Matches(line, option);
    tagLine = false;
    for (const std::string& w : Matches(line, word)) entries.back().words.push_back(w);
  }
  return entries;
}

// The bash completion: the options it offers, and the values it offers after an option (a
// branch of its case on the word before).
struct Completion {
  std::vector<std::string> options;
  std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> valueBranches;
};

Completion ReadCompletion(std::string script) {
  script = std::regex_replace(script, std::regex(R"(\\\n)"), " ");
  Completion c;
  std::smatch m;
  if (std::regex_search(script, m, std::regex(R"re(local options="([^"]*)")re")))
    c.options = Matches(m[1], std::regex(R"((\S+))"));
  // A branch: "label | label)", its lines up to ";;" and the words of its compgen -W.
  const std::regex branch(R"(\n\s*([-=\w]+(?:\s*\|\s*[-=\w]+)*)\)\n([^;]*);;)");
  for (std::sregex_iterator it(script.begin(), script.end(), branch), end; it != end; ++it) {
    const std::string labels = (*it)[1], body = (*it)[2];
    std::vector<std::string> values;
    std::smatch words;
    if (std::regex_search(body, words, std::regex(R"re(compgen -W "([^"]*)")re")))
      values = Matches(words[1], std::regex(R"((\S+))"));
    c.valueBranches.push_back({Matches(labels, std::regex(R"(([-=\w]+))")), values});
  }
  return c;
}

// What the manual page and the completion lack, one line per fault.
std::vector<std::string> DocFaults(const std::string& manualPage, const std::string& completion,
                                   const std::vector<std::string>& options,
                                   const std::vector<TChoiceWord>& choices) {
  const std::vector<ManEntry> entries = ManEntries(manualPage);
  const Completion comp = ReadCompletion(completion);
  const auto entryOf = [&](std::string_view option) -> const ManEntry* {
    for (const ManEntry& e : entries)
      if (Holds(e.options, option)) return &e;
    return nullptr;
  };
  std::vector<std::string> faults;
  for (const std::string& option : options) {
    if (entryOf(option) == nullptr) faults.push_back("the manual page has no entry for " + option);
    if (!Holds(comp.options, option)) faults.push_back("the completion does not offer " + option);
  }
  for (const TChoiceWord& choice : choices) {
    if (choice.option.empty()) continue;  // an option, known above
    const std::string option(choice.option), word(choice.word);
    const ManEntry* entry = entryOf(option);
    if (entry != nullptr && !Holds(entry->words, word))
      faults.push_back("the manual page's entry for " + option + " does not name " + word);
    // An option whose value follows "=" has its branch on "option=".
    const auto branch = std::find_if(
        comp.valueBranches.begin(), comp.valueBranches.end(),
        [&](const auto& b) { return Holds(b.first, option) || Holds(b.first, option + "="); });
    if (branch == comp.valueBranches.end() || !Holds(branch->second, word))
      faults.push_back("the completion does not offer " + word + " after " + option);
  }
  return faults;
}

TEST(OptionDocs, ManualPageAndCompletionKnowEveryOptionAndEveryChoice) {
  const std::string manualPage = ReadText(kManualPage), completion = ReadText(kCompletion);
  ASSERT_FALSE(manualPage.empty()) << kManualPage;
  ASSERT_FALSE(completion.empty()) << kCompletion;
  EXPECT_THAT(DocFaults(manualPage, completion, qvrn::OptionNames(), AllChoiceWords()),
              ::testing::IsEmpty());
}

// The choices made by an option name options qvrn defines, and the values of the others
// belong to an option it defines.
TEST(OptionDocs, EveryOptionOfTheChoicesIsAnOptionOfQvrn) {
  const std::vector<std::string> options = qvrn::OptionNames();
  ASSERT_TRUE(Holds(options, "--help") && Holds(options, "-h") && Holds(options, "--version"));
  for (const TChoiceWord& choice : AllChoiceWords()) {
    const std::string_view option = choice.option.empty() ? choice.word : choice.option;
    EXPECT_TRUE(Holds(options, option)) << option;
  }
}

// The check names what a copy of the manual page or the completion lacks, and only that.
TEST(OptionDocs, ACopyWithoutOneOptionOrValueIsNamed) {
  struct Case {
    bool manualPage;  // else the completion
    std::string present, replacement;
    std::vector<std::string> faults;
  };
  const Case cases[] = {
      {true,
       R"(.B \-\-bom\fR, \fB\-\-no\-bom)",
       R"(.B \-\-bom)",
       {"the manual page has no entry for --no-bom"}},
      {true,
       R"(.BI \-s ", " \-\-settings " FILE")",
       R"(.BI \-\-settings " FILE")",
       {"the manual page has no entry for -s"}},
      {true,
       R"(\-\-eol " windows\fR|\fPunix")",
       R"(\-\-eol " windows")",
       {"the manual page's entry for --eol does not name unix"}},
      {true,
       ".BR json .",
       ".BR yaml .",
       {"the manual page's entry for --profile does not name json"}},
      {false,
       "--no-sql-transaction --sqlite",
       "--no-sql-transaction",
       {"the completion does not offer --sqlite"}},
      {false,
       R"("none double backticks brackets")",
       R"("none double backticks")",
       {"the completion does not offer brackets after --sql-quotes"}},
      {false,
       R"(-W "text json")",
       R"(-W "text")",
       {"the completion does not offer json after --profile"}},
      {false,
       "    --eol)\n",
       "    --eol-typo)\n",
       {"the completion does not offer windows after --eol",
        "the completion does not offer unix after --eol"}},
  };
  const std::string manualPage = ReadText(kManualPage), completion = ReadText(kCompletion);
  for (const Case& c : cases) {
    std::string man = manualPage, comp = completion;
    std::string& copy = c.manualPage ? man : comp;
    const size_t at = copy.find(c.present);
    ASSERT_NE(at, std::string::npos) << c.present;
    copy.replace(at, c.present.size(), c.replacement);
    EXPECT_EQ(DocFaults(man, comp, qvrn::OptionNames(), AllChoiceWords()), c.faults) << c.present;
  }
}

}  // namespace
