// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

// Whether a line (without its line break; a CR at its end is allowed) is an
// mbox separator as careful readers check it: "From ", the sender (an
// address, or "-" as Thunderbird writes), and a date in the asctime form
// ("Mon Dec  7 09:00:00 2026", seconds optional), with a time zone before or
// after the year or none. A body line such as "From here on we..." is none.
bool IsMboxSeparator(std::string_view line);
