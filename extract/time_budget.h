// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

// The time one mail's documents may take together, counted from when a
// child first takes one of them: time spent queued behind another mail's
// documents is not this mail's. Shared by the mail's documents.
class TimeBudget {
 public:
  TimeBudget(std::chrono::milliseconds total, std::string spentReason)
      : total_(total), spentReason_(std::move(spentReason)) {}

  // When the time is up; the first call starts the clock.
  std::chrono::steady_clock::time_point Deadline() {
    std::lock_guard lock(mutex_);
    if (!deadline_) deadline_ = std::chrono::steady_clock::now() + total_;
    return *deadline_;
  }
  // What a document not read, or cut off, for want of time says.
  const std::string& SpentReason() const { return spentReason_; }

 private:
  std::mutex mutex_;
  std::chrono::milliseconds total_;
  std::string spentReason_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
};
