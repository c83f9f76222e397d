// SPDX-License-Identifier: MIT
#pragma once

// A conversion run does not return to the event loop. Between mails it lets
// the system's own messages through (paint, activation, the checks that tell
// the system the program still answers), so that the windows are drawn and
// never marked as not responding; the user's keys, clicks, drops and close
// requests given meanwhile are dropped, acted on later they would land on
// whatever the run left on the screen. A quit asked for is kept.
void AnswerSystemDuringRun();

// At the end of a run: drops the input still queued, keeping a quit.
void DropQueuedInput();
