// SPDX-License-Identifier: MIT
#include "cli/list_text.h"

// A Unix path is bytes, whatever the locale: the list's bytes are the paths.
void ReadUnmarkedPaths(std::vector<std::string>&) {}
