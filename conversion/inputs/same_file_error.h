// SPDX-License-Identifier: MIT
#pragma once

#include "conversion/run/conversion_error.h"

// An input the user named is the output file itself (the same device and
// inode): the run would replace a mail with its own record. path() is the
// input as named, reason() the output as named.
class SameFileError : public ConversionError {
  using ConversionError::ConversionError;
};
