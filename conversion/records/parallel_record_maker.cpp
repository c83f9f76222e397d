// SPDX-License-Identifier: MIT
#include "conversion/records/parallel_record_maker.h"

#include <algorithm>
#include <utility>

#include "conversion/platform/cores.h"

namespace {

// In flight: enough to keep every thread busy past a slow message, little
// against the memory a large message takes.
constexpr size_t kMaxJobsPerThread = 32;
constexpr size_t kMaxBytes = size_t{32} << 20;
// Larger, a message's bytes and its record would both be held while the
// others are made: it is made alone, streaming into the output as before.
constexpr size_t kLargeBytes = size_t{8} << 20;
// The caller, once it waits, is woken for this many records at a time, so
// that it sleeps seldom.
constexpr size_t kWakeJobs = 16;
// A job written is kept for the next message, with its record's first block
// and its list of up to this many lines.
constexpr size_t kSpareLines = 4096;
// More threads than this gain little against the one that writes the output.
constexpr size_t kMaxThreads = 8;

}  // namespace

ParallelRecordMaker::ParallelRecordMaker(const Factory& make, size_t threads) : own_(make()) {
  for (size_t i = 0; i < threads; ++i) makers_.push_back(make());
  try {
    for (auto& maker : makers_) workers_.emplace_back([this, &maker] { Work(*maker); });
  } catch (...) {
    Stop();
    throw;
  }
}

ParallelRecordMaker::~ParallelRecordMaker() { Stop(); }

// Workers end after the message they are making; those not begun are dropped.
void ParallelRecordMaker::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  forWorkers_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

bool ParallelRecordMaker::Full() const {
  return jobs_.size() >= kMaxJobsPerThread * makers_.size() || bytes_ >= kMaxBytes;
}

void ParallelRecordMaker::Work(RecordMaker& maker) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    forWorkers_.wait(lock, [this] { return stop_ || untaken_ > 0; });
    if (stop_) return;
    Job& job = *jobs_[jobs_.size() - untaken_--];
    lock.unlock();
    try {
      maker.AppendRecord(job.name, std::move(job.bytes), job.record);
      maker.Finish(job.record);
    } catch (...) {
      job.error = std::current_exception();
    }
    lock.lock();
    job.done = true;
    if (callerWaits_ && FrontDone()) forCaller_.notify_one();
  }
}

// Whether the records the caller waits for are made: the first few, all
// of them when fewer are in flight.
bool ParallelRecordMaker::FrontDone() const {
  size_t wanted = std::min(kWakeJobs, jobs_.size());
  for (size_t i = 0; i < wanted; ++i) {
    if (!jobs_[i]->done) return false;
  }
  return true;
}

void ParallelRecordMaker::AppendRecord(const std::string& name, FileBytes bytes, LineList& out) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (bytes.size > kLargeBytes) {
    while (!jobs_.empty()) WriteFirst(out, lock);
    lock.unlock();
    own_->AppendRecord(name, std::move(bytes), out);
    own_->Finish(out);
    return;
  }
  std::unique_ptr<Job> job;
  if (spare_.empty()) {
    job = std::make_unique<Job>();
  } else {
    job = std::move(spare_.back());
    spare_.pop_back();
  }
  job->name = name;
  job->size = bytes.size;
  job->bytes = std::move(bytes);
  bytes_ += job->size;
  jobs_.push_back(std::move(job));
  ++untaken_;
  forWorkers_.notify_one();
  while (!jobs_.empty() && (jobs_.front()->done || Full())) WriteFirst(out, lock);
}

void ParallelRecordMaker::Finish(LineList& out) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!jobs_.empty()) WriteFirst(out, lock);
}

// Waits for the first record (and a few after it), then writes it without
// the lock, so that the workers go on meanwhile.
void ParallelRecordMaker::WriteFirst(LineList& out, std::unique_lock<std::mutex>& lock) {
  if (!jobs_.front()->done) {
    callerWaits_ = true;
    forCaller_.wait(lock, [this] { return FrontDone(); });
    callerWaits_ = false;
  }
  std::unique_ptr<Job> first = std::move(jobs_.front());
  jobs_.pop_front();
  bytes_ -= first->size;
  lock.unlock();
  if (first->error) std::rethrow_exception(first->error);
  out.AppendAll(first->record);
  // A record of many lines goes, so that no spare job keeps a long list.
  if (first->record.Count() > kSpareLines) {
    first.reset();
    lock.lock();
    return;
  }
  first->record.Clear();
  first->done = false;
  lock.lock();
  spare_.push_back(std::move(first));
}

std::unique_ptr<RecordMaker> OnEveryCore(const ParallelRecordMaker::Factory& make) {
  size_t threads = std::min(UsableCores(), kMaxThreads);
  if (threads < 2) return make();
  return std::make_unique<ParallelRecordMaker>(make, threads);
}
