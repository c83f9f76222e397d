// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <optional>
#include <string_view>

// Decodes bytes of the given iconv character set; fails on any byte
// sequence that is not valid.
std::optional<QString> DecodeStrict(std::string_view bytes, const char* charset);

inline constexpr const char* kShiftJis = "CP932";
