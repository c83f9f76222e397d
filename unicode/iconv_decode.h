// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

// bytes of an iconv charset in UTF-8, nothing when iconv knows no such
// charset. Strict decoding fails on a sequence that is not valid; lenient
// decoding puts U+FFFD there and goes on.
std::optional<std::string> DecodeToUtf8(std::string_view bytes, const char* charset, bool strict);
