// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

// No separator line is longer (its line feed not counted): a longer line is
// looked at no further.
inline constexpr size_t kMaxSeparatorLine = 1024;

// Whether a line (without its line break; a CR at its end is allowed) is an
// mbox separator as careful readers check it: "From ", the sender (an
// address, or "-" as Thunderbird writes), and a date in the asctime form
// ("Mon Dec  7 09:00:00 2026", seconds optional), with a time zone before or
// after the year or none. A body line such as "From here on we..." is none.
bool IsMboxSeparator(std::string_view line);

// Whether the first line of text, ended by a line feed, is a separator.
bool BeginsWithMboxSeparator(std::string_view text);
