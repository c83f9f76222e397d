// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Appends the character in UTF-8; what is no character (a surrogate, past
// U+10FFFF) as U+FFFD.
void AppendUtf8(char32_t code, std::string& out);
