// SPDX-License-Identifier: MIT
#include "conversion/run/conversion_error.h"

#include <cstring>

// Copies strerror's text at once, since a later call may overwrite it.
std::string ErrnoReason(int error) { return std::strerror(error); }
