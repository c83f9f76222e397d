// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

// Moves a window that would not lie wholly on its screen's available area
// (a design position at twice the pixel density, say) so that it does; one
// that fits stays where it is.
void FitOnScreen(QWidget& window);

// Fits the window on its screen each time it is shown.
void KeepOnScreen(QWidget& window);
