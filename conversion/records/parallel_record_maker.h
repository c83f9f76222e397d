// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "conversion/records/record_maker.h"

// Makes records on several threads, each with a maker of its own, and hands
// them on in the order of the messages. What is in flight is bounded in
// messages and bytes, so memory stays flat however many there are. A
// message too large to be held twice is made by the caller's thread, into
// the output directly, once those before it are out. A maker's exception
// comes out at its message's turn, after the records before it.
class ParallelRecordMaker : public RecordMaker {
 public:
  using Factory = std::function<std::unique_ptr<RecordMaker>()>;

  // threads makers are made at once, each for one thread, and one more for
  // the large messages.
  ParallelRecordMaker(const Factory& make, size_t threads);
  ~ParallelRecordMaker() override;
  ParallelRecordMaker(const ParallelRecordMaker&) = delete;
  ParallelRecordMaker& operator=(const ParallelRecordMaker&) = delete;

  void AppendRecord(const std::string& name, FileBytes bytes, LineList& out) override;
  void Finish(LineList& out) override;

 private:
  struct Job {
    std::string name;
    FileBytes bytes;
    size_t size = 0;  // the message's bytes, counted against the bound
    LineList record;
    std::exception_ptr error;
    bool done = false;
  };

  void Stop();
  void Work(RecordMaker& maker);
  void WriteFirst(LineList& out, std::unique_lock<std::mutex>& lock);
  bool Full() const;
  bool FrontDone() const;

  std::unique_ptr<RecordMaker> own_;  // for the large messages
  std::mutex mutex_;
  std::condition_variable forWorkers_;
  std::condition_variable forCaller_;
  std::deque<std::unique_ptr<Job>> jobs_;  // in the messages' order
  // Jobs written, kept with their record's first block for the next
  // messages: a block made on a worker and freed on the caller's thread cost
  // both threads the lock of the worker's heap, and the heap was trimmed and
  // faulted in again, every message. At most as many as were in flight.
  std::vector<std::unique_ptr<Job>> spare_;
  size_t untaken_ = 0;  // the last jobs, not yet begun
  size_t bytes_ = 0;    // of the jobs held
  bool callerWaits_ = false;
  bool stop_ = false;
  std::vector<std::unique_ptr<RecordMaker>> makers_;
  std::vector<std::thread> workers_;
};

// The maker on every core the process may use (at most a few), a maker of
// its own on each; on one core, the one maker as it is.
std::unique_ptr<RecordMaker> OnEveryCore(const ParallelRecordMaker::Factory& make);
