// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "conversion/run/conversion_error.h"

// The message of a failed conversion in the user's language: the program's
// text, the file (once, quoted when it holds control bytes) and the reason.
std::string FailureText(const ConversionError& error);
