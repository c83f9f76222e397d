// SPDX-License-Identifier: MIT
#include "conversion/run/translation.h"

#include <atomic>

namespace {

// Read by the reading threads as they fail.
std::atomic<Translator> installed{nullptr};

}  // namespace

void SetTranslator(Translator translator) { installed = translator; }

std::string Translated(const char* text) {
  // Loaded once, so that the null test and the call see the same pointer.
  Translator translator = installed;
  return translator != nullptr ? translator(text) : text;
}

std::string TranslatedWith(const char* text, const std::string& value) {
  std::string filled = Translated(text);
  size_t at = filled.find("%s");
  // Only the first %s is replaced, and a %s inside value stays as it is.
  if (at != std::string::npos) filled.replace(at, 2, value);
  return filled;
}
