// SPDX-License-Identifier: MIT
#pragma once

#include <QtGui/qwindowdefs.h>
#include <QMargins>

#include <functional>
#include <optional>

class QObject;

// The frame a window manager gives a window comes when it chooses, after the
// window is mapped or earlier when asked; Qt reads it but tells no one. On
// X11 these name the moment it comes; elsewhere they do nothing.

// Calls told(window) on the event loop each time the window manager has set
// the frame of one of the program's windows, for as long as owner lives.
void WatchFrameExtents(QObject* owner, std::function<void(WId)> told);

// Asks the window manager for the frame it will give a window not yet
// mapped, and waits for its answer, so that the window can be fitted before
// it is placed: the left, top, right and bottom of the frame in the screen's
// pixels, or nothing where no window manager answers such a question.
std::optional<QMargins> AskFrameExtents(WId window);
