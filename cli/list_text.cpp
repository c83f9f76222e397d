// SPDX-License-Identifier: MIT
#include "cli/list_text.h"

#include <algorithm>
#include <utility>

#include "unicode/utf8.h"

namespace {

// Enough of a list's start to tell UTF-16 from bytes.
constexpr size_t kHeadSize = 1024;

bool IsHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

// The form is settled once, at the start; until then the bytes gather in pending_ and nothing is
// given out. If "\xef" comes alone it waits, and "\xbb\xbf/a" after it settles UTF-8 and gives
// "/a".
std::string ListText::Take(std::string_view bytes) {
  if (form_ != Form::kUnknown) return Decoded(bytes);
  pending_.append(bytes);
  static constexpr std::pair<std::string_view, Form> kMarks[] = {
      {"\xef\xbb\xbf", Form::kUtf8}, {"\xff\xfe", Form::kUtf16Le}, {"\xfe\xff", Form::kUtf16Be}};
  std::string_view start = pending_;
  size_t markSize = 0;
  // Stands only if no mark fits; the loop sets it back to unknown while the bytes are still the
  // beginning of one.
  form_ = Form::kBytes;
  for (const auto& [mark, form] : kMarks) {
    // A list cut in small pieces (a pipe) may give the mark a byte at a time.
    if (start.size() < mark.size() && mark.starts_with(start)) {
      form_ = Form::kUnknown;
      return {};
    }
    if (start.starts_with(mark)) {
      form_ = form;
      markSize = mark.size();
      break;
    }
  }
  std::string rest = pending_.substr(markSize);
  // Emptied before decoding, because Utf16 keeps its half unit in pending_ and would read the
  // mark's bytes again.
  pending_.clear();
  return Decoded(rest);
}

std::string ListText::End() {
  // The list ended while it could still become a mark: a lone 0xFF, say, is passed on as that
  // byte.
  if (form_ == Form::kUnknown) {
    form_ = Form::kBytes;
    return Decoded(std::exchange(pending_, {}));
  }
  std::string rest;
  if (!pending_.empty() || high_ != 0) AppendUtf8(0xFFFD, rest);
  return rest;
}

bool ListText::Marked() const { return form_ != Form::kBytes && form_ != Form::kUnknown; }

bool ListText::LooksLikeUtf16() const {
  if (Marked()) return false;
  // Little-endian UTF-16 has the NUL of an ASCII character second, big-endian
  // first; a list of NUL-ended paths has them seldom, and apart.
  for (bool little : {true, false}) {
    size_t nuls = 0;
    size_t others = 0;
    size_t run = 0;
    size_t longest = 0;
    for (size_t at = 0; at + 1 < head_.size(); at += 2) {
      bool firstNul = head_[at] == '\0';
      bool secondNul = head_[at + 1] == '\0';
      bool nul = little ? secondNul : firstNul;
      bool other = little ? firstNul : secondNul;
      nuls += nul;
      others += other;
      // A pair with NULs on both sides, or none on the side looked at, breaks the run.
      run = nul && !other ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    // "C:\a" in little-endian has four such pairs in a row and no NUL on the other side, so it
    // counts; the NUL-ended names "a" and "b" give a run of only two.
    if (longest >= 3 && others * 2 < nuls) return true;
  }
  return false;
}

std::string ListText::Decoded(std::string_view bytes) {
  switch (form_) {
    case Form::kUtf16Le:
    case Form::kUtf16Be:
      return Utf16(bytes);
    case Form::kBytes:
      // head_ never grows past kHeadSize, so the subtraction cannot wrap; once it is full, nothing
      // more is added.
      head_.append(bytes.substr(0, kHeadSize - head_.size()));
      return std::string(bytes);
    default:
      return std::string(bytes);
  }
}

std::string ListText::Utf16(std::string_view bytes) {
  std::string text;
  std::string joined;
  if (!pending_.empty()) {
    joined = pending_ + std::string(bytes);
    // The view now leads into joined, which is declared outside this block so that it lasts
    // through the loop.
    bytes = joined;
  }
  const bool little = form_ == Form::kUtf16Le;
  size_t at = 0;
  for (; at + 1 < bytes.size(); at += 2) {
    auto first = static_cast<unsigned char>(bytes[at]);
    auto second = static_cast<unsigned char>(bytes[at + 1]);
    auto unit = static_cast<char16_t>(little ? first | second << 8 : first << 8 | second);
    if (high_ != 0) {
      char16_t high = high_;
      high_ = 0;
      if (IsLow(unit)) {
        // D83D then DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        AppendUtf8(0x10000 + ((char32_t{high} - 0xD800) << 10) + (unit - 0xDC00), text);
        continue;
      }
      // The high surrogate before had no partner. The unit at hand is still read below, and may
      // itself be a high one.
      AppendUtf8(0xFFFD, text);
    }
    if (IsHigh(unit)) {
      high_ = unit;
    } else {
      // A lone low surrogate is no character: AppendUtf8 gives U+FFFD.
      AppendUtf8(unit, text);
    }
  }
  // Keeps the odd last byte for the next piece, or empties pending_ when the units came out even.
  pending_.assign(bytes.substr(at));
  return text;
}
