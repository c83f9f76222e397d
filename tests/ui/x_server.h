// SPDX-License-Identifier: MIT
#pragma once

#include <QtGui/qwindowdefs.h>
#include <QImage>
#include <QRect>

// The longest the tests wait for what the server or the window manager is
// to do: a guard against a hang, not a guess of how long it takes. On a
// loaded machine openbox took over ten seconds to handle a window's requests.
constexpr int kEventWaitMs = 120000;

// What the X server holds, asked of it directly, in its own pixels: no
// rounding of Qt's between the test and the screen.

// The frame the window manager gave a window, border included, while the
// window is mapped; null while it has none.
QRect FrameOnServer(WId window);

// The window manager's work area (_NET_WORKAREA) of the first desktop.
QRect WorkAreaOnServer();

// Returns once the server has taken every request sent so far and the
// events it sent before are queued for the program.
void SyncWithServer();

// Returns once the window manager has handled every event the server had
// for it so far: it is asked the frame of a window of the test's own, which
// it answers in turn. False where no window manager answers.
bool SyncWithWindowManager();

// Asks the X server to give a window another place and size, as another
// client may, without the program seeing it until it reads its events.
void ConfigureOnServer(WId window, QRect place);

// Tells a window its close box was clicked, as a window manager does, at
// the X server's time given (0: CurrentTime, no time told).
void CloseAsWindowManagerDoes(WId window, unsigned time = 0);

// Whether a window is drawn with its screen's default colormap.
bool HasTheScreensColormap(WId window);

// A part of the screen as xwd -root reads it: window by window, each read
// with its visual and colormap. Null when xwd is not installed.
QImage ScreenAsXwdReadsIt(const QRect& area);
