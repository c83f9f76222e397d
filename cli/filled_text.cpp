// SPDX-License-Identifier: MIT
#include <string_view>

#include "cli/translation.h"

// Puts values into the %s places of a message, from left to right; a value with no place left for
// it is dropped.
std::string Filled(const char* text, const std::string& value) {
  std::string filled(text);
  size_t at = filled.find("%s");
  if (at != std::string::npos) filled.replace(at, 2, value);
  return filled;
}

// Only the text after the first place is searched for the second, so a "%s" within first stays as
// it is.
std::string Filled(const char* text, const std::string& first, const std::string& second) {
  std::string_view whole(text);
  size_t at = whole.find("%s");
  if (at == std::string_view::npos) return std::string(whole);
  return std::string(whole.substr(0, at)) + first + Filled(text + at + 2, second);
}
