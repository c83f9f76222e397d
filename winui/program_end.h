// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include "conversion/run/run_reports.h"

// Ends the event loop with a status; the program then shuts down in order.
class QuitMessageLoop : public ProgramControl {
 public:
  void EndProgram(int status) override { PostQuitMessage(status); }
};
