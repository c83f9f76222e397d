// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// The system's own text for an error code, in the user's language, without
// its closing full stop and line break, as strerror gives it.
std::string SystemText(unsigned long error);
