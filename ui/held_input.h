// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

// Runs work that holds the windows without taking input (a conversion run
// paints its progress but reads no clicks or keys), then drops the clicks,
// keys and close requests the user gave meanwhile. The window system keeps
// them queued, and a busy window manager may hand them on long after the
// run; acted on then, they would land on whatever the run left on the
// screen, or end the program.
void RunHoldingInput(const std::function<void()>& work);
