// SPDX-License-Identifier: MIT
#pragma once

#include "conversion/inputs/mail_inputs.h"

// Options for reading inputs: folders walked when recursive, files taken as
// mboxes when mbox.
inline InputOptions Options(bool recursive, bool mbox = false) {
  InputOptions options;
  options.recursive = recursive;
  options.mbox = mbox;
  return options;
}
