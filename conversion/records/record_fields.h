// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "conversion/records/conversion_options.h"

// What the record takes from the mail and the options, whatever makes it.

inline constexpr std::string_view kSubjectPrefix = "Subject:";

// The header prefixes of the keyword lines, in their order, each with whether
// the options want it (Subject always).
std::array<std::pair<std::string_view, bool>, 6> KeywordFields(const ConversionOptions& options);

// What follows the last "/" or "\" of the path.
std::string_view FileNameOf(std::string_view path);

// A text as one line: a CR or LF in it would split the record, a NUL cut it.
std::string OneLine(std::string_view text);
