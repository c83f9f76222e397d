// SPDX-License-Identifier: MIT
#pragma once

#include <QtGui/qwindowdefs.h>
#include <QMargins>

#include <optional>

// Asks the window manager for the frame it will give a window not yet
// mapped (on X11; elsewhere there is no answer) and waits for its answer, so
// that the window can be fitted before it is placed: the frame's left, top,
// right and bottom in the screen's pixels, or nothing where no window
// manager answers such a question.
std::optional<QMargins> AskFrameExtents(WId window);
