// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Where the help document lies beside the program: the program's path with
// its extension, if any, replaced by ".RTF"; without one, ".RTF" is added.
std::string HelpFilePath(const std::string& programPath);

// The help document to load: the one beside the program when it exists, else
// the installed one, ../share/quelta-letter/quelta-letter.RTF from the
// program's folder. When neither exists, the place beside the program, so
// that the error names it.
std::string FindHelpFile(const std::string& programPath);
