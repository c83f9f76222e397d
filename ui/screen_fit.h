// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

// Fits a window, frame included, on its screen's available area: a window
// larger than the area is shrunk to it (its minimum size too, which a design
// size may set), one that runs off the area is moved onto it; one that fits
// stays as it is.
void FitOnScreen(QWidget& window);

// Makes the X server hold a shown window where the program placed it, once
// the window manager has handled all it was asked before: a request it left
// undone is sent again.
void ConfirmPlace(QWidget& window);

// Fits every window of the program (its own, Qt's dialogs and message boxes)
// each time one is shown, and again once the window manager has framed it.
void KeepWindowsOnScreen();
