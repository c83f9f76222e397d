// SPDX-License-Identifier: MIT
#include "cli/local_text.h"

// Windows programs speak UTF-8 here: the console streams turn it into the
// console's own text (console_streams.cpp).
std::string LocalText(std::string_view utf8) { return std::string(utf8); }
