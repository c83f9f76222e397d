// SPDX-License-Identifier: MIT
#pragma once

// Takes and dispatches the program's messages, the forms' keys first, until
// the program is asked to end; returns the exit status it was asked with.
int RunMessageLoop();
