// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <ostream>

#include "conversion/run/run_reports.h"

// A progress bar on a terminal: count, total and rate, redrawn a few times a
// second on one line. Written through the stream, which shows the unit's
// translation right on a Windows console too.
class TerminalProgress : public MailProgress {
 public:
  explicit TerminalProgress(std::ostream& terminal);
  void BeforeMail(size_t index, size_t count) override;
  // Draws the bar full and ends its line.
  void Finish(size_t count);
  // Ends the bar's line, if one was drawn, so a message can follow.
  void Interrupt();

 private:
  void Draw(size_t done, size_t count);

  std::ostream& terminal_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
  bool drawn_ = false;
};
