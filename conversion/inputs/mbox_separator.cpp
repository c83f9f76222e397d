// SPDX-License-Identifier: MIT
#include "conversion/inputs/mbox_separator.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Checks a separator line from left to right: the "From " prefix, then the sender, then the
// remaining words, which must fit an asctime date field by field. The pieces are views into the
// caller's text, and no state is kept between calls. Only the form counts: names must match in
// case, but numbers are not range-checked, so day 99 passes.
constexpr std::array<std::string_view, 7> kDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text, size_t minSize, size_t maxSize) {
  return text.size() >= minSize && text.size() <= maxSize &&
         std::all_of(text.begin(), text.end(), IsDigit);
}

template <size_t N>
bool OneOf(std::string_view word, const std::array<std::string_view, N>& words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// hh:mm or hh:mm:ss.
bool IsTime(std::string_view word) {
  if (word.size() != 5 && word.size() != 8) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    // Colons belong at indexes 2 and 5, where i % 3 is 2; every other place needs a digit.
    if (i % 3 == 2 ? word[i] != ':' : !IsDigit(word[i])) return false;
  }
  return true;
}

// +0900, -0500, or a name such as JST or UTC.
bool IsZone(std::string_view word) {
  if (word.size() == 5 && (word[0] == '+' || word[0] == '-')) {
    return AllDigits(word.substr(1), 4, 4);
  }
  return word.size() >= 1 && word.size() <= 5 &&
         std::all_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool IsYear(std::string_view word) { return AllDigits(word, 4, 4); }

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ' || text[at] == '\t') {
      ++at;
      continue;
    }
    // The last word has no blank after it, so npos is cut to the text's size. Runs of blanks give
    // no empty words: "Dec  7" yields "Dec" and "7".
    size_t end = std::min(text.find_first_of(" \t", at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// Www Mmm d hh:mm[:ss] [zone] yyyy [zone]
bool IsAsctimeDate(const std::vector<std::string_view>& words) {
  if (words.size() < 5 || words.size() > 6) return false;
  if (!OneOf(words[0], kDays) || !OneOf(words[1], kMonths)) return false;
  if (!AllDigits(words[2], 1, 2) || !IsTime(words[3])) return false;
  if (words.size() == 5) return IsYear(words[4]);
  // A year is four digits and a zone never is, so at most one of the two orders can match.
  return (IsZone(words[4]) && IsYear(words[5])) || (IsYear(words[4]) && IsZone(words[5]));
}

// The sender: one word, or a quoted local part that may hold spaces.
size_t SenderEnd(std::string_view rest) {
  size_t at = 0;
  if (rest.starts_with('"')) {
    // The search for the ending space starts at the closing quote, so in "a b"@x the inner space
    // is passed over. An unclosed quote gives 0, as an empty sender does, and the caller rejects
    // both.
    at = rest.find('"', 1);
    if (at == std::string_view::npos) return 0;
  }
  return std::min(rest.find(' ', at), rest.size());
}

}  // namespace

bool IsMboxSeparator(std::string_view line) {
  constexpr std::string_view kFrom = "From ";
  if (!line.starts_with(kFrom)) return false;
  line.remove_prefix(kFrom.size());
  // A CR left on would stick to the last word and make a year such as "2026" fail.
  if (line.ends_with('\r')) line.remove_suffix(1);
  size_t senderEnd = SenderEnd(line);
  if (senderEnd == 0) return false;
  return IsAsctimeDate(Words(line.substr(senderEnd)));
}

bool BeginsWithMboxSeparator(std::string_view text) {
  size_t end = text.find('\n');
  return end != std::string_view::npos && IsMboxSeparator(text.substr(0, end));
}
