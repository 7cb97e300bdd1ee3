/*
 * Makes the build fail when a choice table gives one word, or one stored value, to two entries. It
 * also lists every table's words with the option they belong to. AllChoiceWords walks the tables
 * in a fixed order, skips entries with no word, and passes an empty option for the form, encoding
 * and row-kind tables.
 */
#include "run/OutputChoices.h"

namespace {

// A word that two values of one table share would make the second unreachable; so would a
// stored value, except the Mode key's page that both file kinds share.
template <typename V, size_t N>
constexpr bool WordsAreDistinct(const TChoice<V> (&table)[N]) {
  for (size_t i = 0; i < N; ++i)
    for (size_t j = i + 1; j < N; ++j)
      if (!table[i].word.empty() && table[i].word == table[j].word) return false;
  return true;
}

template <typename V, size_t N>
constexpr bool StoredValuesAreDistinct(const TChoice<V> (&table)[N]) {
  for (size_t i = 0; i < N; ++i)
    for (size_t j = i + 1; j < N; ++j)
      if (!table[i].stored.empty() && table[i].stored == table[j].stored) return false;
  return true;
}

static_assert(WordsAreDistinct(kFormOutputChoices) && WordsAreDistinct(kFileEncodingChoices) &&
              WordsAreDistinct(kLineEndChoices) && WordsAreDistinct(kSQLNameQuotingChoices) &&
              WordsAreDistinct(kFileRowChoices) && WordsAreDistinct(kProfileFormatChoices));
// The form table is left out here, so its stored values may repeat while its words must still be
// distinct above.
static_assert(StoredValuesAreDistinct(kFileEncodingChoices) &&
              StoredValuesAreDistinct(kLineEndChoices) &&
              StoredValuesAreDistinct(kSQLNameQuotingChoices) &&
              StoredValuesAreDistinct(kFileRowChoices));

template <typename V, size_t N>
void AddWords(std::vector<TChoiceWord>& words, std::string_view option,
              const TChoice<V> (&table)[N]) {
  // Words keep their table order within each option.
  for (const TChoice<V>& c : table)
    if (!c.word.empty()) words.push_back({option, c.word});
}

}  // namespace

std::vector<TChoiceWord> AllChoiceWords() {
  std::vector<TChoiceWord> words;
  AddWords(words, "", kFormOutputChoices);
  AddWords(words, "", kFileEncodingChoices);
  AddWords(words, kLineEndsOption, kLineEndChoices);
  AddWords(words, kSQLQuotesOption, kSQLNameQuotingChoices);
  AddWords(words, "", kFileRowChoices);
  AddWords(words, kProfileOption, kProfileFormatChoices);
  return words;
}
