// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

// Fits a window, frame included, on its screen's available area: a window
// larger than the area is shrunk to it (its minimum size too, which a design
// size may set), one that runs off the area is moved onto it; one that fits
// stays as it is.
void FitOnScreen(QWidget& window);

// Fits every window of the program (its own, Qt's dialogs and message boxes)
// each time one is shown, and again once the window manager has framed it.
void KeepWindowsOnScreen();
