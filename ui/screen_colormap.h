// SPDX-License-Identifier: MIT
#pragma once

// Gives every window of the program, as it is made, its screen's default
// colormap where it has the screen's visual (on X11; elsewhere nothing).
void UseTheScreensColormap();
