// SPDX-License-Identifier: MIT
#include "extract/extraction_pool.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <system_error>

namespace {

constexpr size_t kMaxQueuedBytes = size_t{64} << 20;

}  // namespace

ExtractionPool::Undumpable::Undumpable() : was_(prctl(PR_GET_DUMPABLE)) {
  prctl(PR_SET_DUMPABLE, 0);
}

ExtractionPool::Undumpable::~Undumpable() {
  if (was_ > 0) prctl(PR_SET_DUMPABLE, was_);
}

ExtractionPool::ExtractionPool(std::string helper, std::chrono::milliseconds timeout,
                               size_t children) {
  // Without the pipe (no descriptor left) an ending pool waits for its
  // children's time instead.
  if (pipe2(cancel_, O_CLOEXEC) != 0) cancel_[0] = cancel_[1] = -1;
  for (size_t i = 0; i < children; ++i) {
    extractors_.push_back(std::make_unique<ConfinedExtractor>(helper, timeout, cancel_[0]));
  }
  // Fewer threads than children, when no more can be had, read more slowly;
  // none cannot read at all.
  try {
    for (auto& extractor : extractors_) {
      workers_.emplace_back([this, &extractor] { Serve(*extractor); });
    }
  } catch (const std::system_error&) {
    if (workers_.empty()) {
      Close();
      throw;
    }
  }
}

ExtractionPool::~ExtractionPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  char wake = 0;
  if (cancel_[1] >= 0) (void)!write(cancel_[1], &wake, 1);
  for (std::thread& worker : workers_) worker.join();
  extractors_.clear();
  Close();
}

void ExtractionPool::Close() {
  for (int end : cancel_) {
    if (end >= 0) close(end);
  }
}

std::future<std::string> ExtractionPool::Extract(DocumentFormat format, std::string bytes,
                                                 size_t limit, Answer answer,
                                                 std::shared_ptr<TimeBudget> budget) {
  std::future<std::string> text;
  {
    std::unique_lock lock(mutex_);
    taken_.wait(lock,
                [&] { return jobs_.empty() || queuedBytes_ + bytes.size() <= kMaxQueuedBytes; });
    queuedBytes_ += bytes.size();
    jobs_.push_back(Job{format, std::move(bytes), limit, std::move(answer), std::move(budget), {}});
    text = jobs_.back().result.get_future();
  }
  queued_.notify_one();
  return text;
}

void ExtractionPool::Serve(ConfinedExtractor& extractor) {
  for (;;) {
    std::unique_lock lock(mutex_);
    queued_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    queuedBytes_ -= job.bytes.size();
    lock.unlock();
    // Decoding threads may wait with documents of every size: each sees
    // whether its own fits now.
    taken_.notify_all();
    // Out of memory here is the waiting record's to report, not a reason
    // to end the program from this thread.
    try {
      ExtractionResult result =
          extractor.Extract(job.format, job.bytes, job.limit, job.budget.get());
      job.bytes = {};
      job.result.set_value(job.answer(std::move(result)));
    } catch (...) {
      job.result.set_exception(std::current_exception());
    }
  }
}

std::unique_ptr<DocumentReader> StartDocumentReader(std::string helper,
                                                    std::chrono::milliseconds timeout,
                                                    size_t children) {
  return std::make_unique<ExtractionPool>(std::move(helper), timeout, children);
}
