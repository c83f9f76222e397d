// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// The mail operands as the user meant them. Windows' shells hand a program
// its wildcards as typed, so there an operand whose last part holds * or ?
// becomes the names it matches, sorted by their bytes as a shell's glob
// sorts them; a name beginning with "." or a hidden file only matches a
// pattern beginning with ".". Elsewhere the shell has done this, and the
// operands stay as they are. Throws InputOpenError, naming the pattern,
// when one matches nothing or its folder cannot be listed.
std::vector<std::string> ExpandedOperands(std::vector<std::string> operands);
