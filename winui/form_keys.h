// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

// Tab, Enter and Esc in the forms, as in dialogs; Esc closes the help
// window also from its text, which takes every other key. Returns true when
// the message was handled here.
bool TakeFormKey(MSG& message);
