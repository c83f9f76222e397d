// SPDX-License-Identifier: MIT
#include "cli/terminal_progress.h"

#include <cstdio>
#include <string>

#include "cli/translation.h"

namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

}  // namespace

TerminalProgress::TerminalProgress(std::ostream& terminal)
    : terminal_(terminal), start_(std::chrono::steady_clock::now()) {}

void TerminalProgress::BeforeMail(size_t index, size_t count) {
  auto now = std::chrono::steady_clock::now();
  // Until a bar is drawn, and again after Interrupt, drawn_ is false and the next call draws at
  // once. Otherwise a call within 100 ms of the last drawing leaves the terminal alone.
  if (drawn_ && now - lastDraw_ < kRedrawEvery) return;
  lastDraw_ = now;
  Draw(index, count);
}

void TerminalProgress::Finish(size_t count) {
  // Drawn directly, past the time check in BeforeMail, so the full bar shows however recent the
  // last drawing was.
  Draw(count, count);
  Interrupt();
}

void TerminalProgress::Interrupt() {
  if (drawn_) terminal_ << '\n' << std::flush;
  drawn_ = false;
}

void TerminalProgress::Draw(size_t done, size_t count) {
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
  // The average since construction, not the current speed.
  double rate = elapsed.count() > 0 ? static_cast<double>(done) / elapsed.count() : 0;
  // Rounded down: 45 of 200 fills 45 * 30 / 200 = 6 cells. A count of 0 gives a full bar instead
  // of a division by zero.
  int filled = count ? static_cast<int>(done * kBarWidth / count) : kBarWidth;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.resize(kBarWidth, '.');
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "] %zu/%zu %3zu%% %.0f ", done, count,
                count ? done * 100 / count : 100, rate);
  // TRANSLATORS: the unit of the progress line's rate.
  terminal_ << "\r[" + bar + numbers + _("mails/s") + " " << std::flush;
  drawn_ = true;
}
