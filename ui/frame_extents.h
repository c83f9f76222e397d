// SPDX-License-Identifier: MIT
#pragma once

#include <QtGui/qwindowdefs.h>
#include <QMargins>
#include <QRect>

#include <optional>

// Asks the window manager for the frame it will give a window not yet
// mapped (on X11; elsewhere there is no answer) and waits for its answer, so
// that the window can be fitted before it is placed: the frame's left, top,
// right and bottom in the screen's pixels, or nothing where no window
// manager answers such a question.
std::optional<QMargins> AskFrameExtents(WId window);

// Where the X server holds a window's client area, in the screen's pixels,
// once the window manager has handled all the program asked of it before:
// while it frames a window it may carry out a request late. Nothing where no
// window manager answers or the window is not shown.
std::optional<QRect> ClientOnServerOnceSettled(WId window);
