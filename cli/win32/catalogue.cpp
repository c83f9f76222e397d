// SPDX-License-Identifier: MIT
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string_view>

#include "cli/translation.h"
#include "conversion/run/translation.h"

namespace {

// The Japanese catalogue, msgfmt's .mo file built into the program as a
// resource: no libintl for this system, and nothing to lose beside it. Read
// as the format is documented: a table of the original texts sorted by their
// bytes, and one of the translations in the same order.
struct Catalogue {
  const char* base = nullptr;
  uint32_t count = 0;
  const uint32_t* originals = nullptr;
  const uint32_t* translations = nullptr;
};

Catalogue catalogue;

uint32_t Word(const char* base, uint32_t offset) {
  uint32_t word;
  std::memcpy(&word, base + offset, sizeof word);
  return word;
}

bool UserSpeaksJapanese() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE; }

Catalogue LoadCatalogue() {
  HRSRC found = FindResourceW(nullptr, L"CATALOGUE_JA", MAKEINTRESOURCEW(10));
  HGLOBAL loaded = found != nullptr ? LoadResource(nullptr, found) : nullptr;
  const char* base = loaded != nullptr ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (base == nullptr || SizeofResource(nullptr, found) < 28 || Word(base, 0) != 0x950412de) {
    return {};
  }
  return {base, Word(base, 8), reinterpret_cast<const uint32_t*>(base + Word(base, 12)),
          reinterpret_cast<const uint32_t*>(base + Word(base, 16))};
}

}  // namespace

void UseMessageCatalogue() {
  if (UserSpeaksJapanese()) catalogue = LoadCatalogue();
  // The core's reasons from the same catalogue.
  SetTranslator(Localized);
}

const char* Localized(const char* text) {
  std::string_view wanted(text);
  uint32_t low = 0;
  uint32_t high = catalogue.count;
  while (low < high) {
    uint32_t middle = low + (high - low) / 2;
    std::string_view original(catalogue.base + catalogue.originals[2 * middle + 1],
                              catalogue.originals[2 * middle]);
    if (original == wanted) return catalogue.base + catalogue.translations[2 * middle + 1];
    if (original < wanted) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return text;
}
