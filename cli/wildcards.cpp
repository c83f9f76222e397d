// SPDX-License-Identifier: MIT
#include "cli/wildcards.h"

// The shell has expanded the wildcards; a * left in a name is the name's.
std::vector<std::string> ExpandedOperands(std::vector<std::string> operands) { return operands; }
