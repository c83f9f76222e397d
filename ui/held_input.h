// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

// Runs work that holds the windows without taking input (a conversion run
// paints its progress but reads no clicks or keys), then drops the clicks and
// keys the user gave meanwhile. The window system keeps them queued; acted on
// after the run, they would land on whatever the run left on the screen.
void RunHoldingInput(const std::function<void()>& work);
