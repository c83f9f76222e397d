// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// A path as messages show it: as it is, or, when it holds control bytes,
// quoted the way ls and the shell do ('a'$'\n''b'), so that nothing in it
// can move the cursor or hide text.
std::string Quoted(std::string_view path);
