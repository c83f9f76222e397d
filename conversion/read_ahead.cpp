// SPDX-License-Identifier: MIT
#include "conversion/read_ahead.h"

namespace {

// Files held ahead, beyond the one being read: enough to keep the disk busy,
// little against the memory a mail itself takes.
constexpr size_t kMaxQueuedBytes = 8 << 20;
constexpr size_t kMaxQueuedFiles = 64;
constexpr size_t kWakeFiles = 16;
constexpr size_t kWakeBytes = 1 << 20;

}  // namespace

ReadAhead::ReadAhead(const std::vector<MailInput>& inputs)
    : inputs_(inputs), reader_(&ReadAhead::Read, this) {}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  reader_.join();
}

void ReadAhead::Read() {
  for (const MailInput& input : inputs_) {
    Item item;
    if (!input.mbox) {
      try {
        item.bytes = ReadMailFile(input.path);
      } catch (...) {
        item.error = std::current_exception();
      }
    }
    std::unique_lock<std::mutex> lock(mutex_);
    readerWaits_ = true;
    changed_.wait(lock, [this] {
      return stop_ || queue_.empty() ||
             (queuedBytes_ < kMaxQueuedBytes && queue_.size() < kMaxQueuedFiles);
    });
    readerWaits_ = false;
    if (stop_) return;
    bool failed = item.error != nullptr;
    queuedBytes_ += item.bytes.size;
    queue_.push_back(std::move(item));
    last_ = failed || &input == &inputs_.back();
    // Waking the other thread costs a system call: only when it waits.
    if (takerWaits_ && Ready()) changed_.notify_all();
    // Nothing after the first failure is needed.
    if (failed) return;
  }
}

bool ReadAhead::Ready() const {
  return !queue_.empty() && (last_ || queue_.size() >= kWakeFiles || queuedBytes_ >= kWakeBytes);
}

FileBytes ReadAhead::Take() {
  std::unique_lock<std::mutex> lock(mutex_);
  takerWaits_ = true;
  // An empty queue is refilled by a batch, so that each side wakes the
  // other seldom.
  if (queue_.empty()) changed_.wait(lock, [this] { return Ready(); });
  takerWaits_ = false;
  Item item = std::move(queue_.front());
  queue_.pop_front();
  queuedBytes_ -= item.bytes.size;
  if (readerWaits_) changed_.notify_all();
  lock.unlock();
  if (item.error) std::rethrow_exception(item.error);
  return std::move(item.bytes);
}
