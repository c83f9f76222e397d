// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// One of the program's own texts (UTF-8) in the character set of the user's
// locale, so that an EUC-JP or Shift-JIS terminal shows it; as it is under a
// UTF-8 or an ASCII-only locale, or where it cannot be converted.
std::string LocalText(std::string_view utf8);
