// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "extract/confined_extractor.h"

// A few confined children reading documents at once; each answer is made
// text in the reading thread, in whatever order children finish.
class ExtractionPool : public DocumentReader {
 public:
  ExtractionPool(std::string helper, std::chrono::milliseconds timeout, size_t children);
  // Documents still queued are dropped and children still reading killed,
  // without waiting for their answers.
  ~ExtractionPool() override;
  ExtractionPool(const ExtractionPool&) = delete;
  ExtractionPool& operator=(const ExtractionPool&) = delete;

  // Waits while the documents queued hold more than a bound, so that a mail
  // of many attachments is not held twice over.
  std::future<std::string> Extract(DocumentFormat format, std::string bytes, size_t limit,
                                   Answer answer,
                                   std::shared_ptr<TimeBudget> budget = nullptr) override;

 private:
  // While children live, mail2ren's memory, which holds the other mails,
  // is closed to processes of the same user (a child that escaped, where
  // the kernel cannot confine its reads), as are its core dumps.
  class Undumpable {
   public:
    Undumpable();
    ~Undumpable();
    Undumpable(const Undumpable&) = delete;
    Undumpable& operator=(const Undumpable&) = delete;

   private:
    int was_;
  };
  struct Job {
    DocumentFormat format;
    std::string bytes;
    size_t limit;
    Answer answer;
    std::shared_ptr<TimeBudget> budget;
    std::promise<std::string> result;
  };
  void Serve(ConfinedExtractor& extractor);
  void Close();

  Undumpable undumpable_;  // first made, last undone
  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable taken_;
  std::deque<Job> jobs_;
  size_t queuedBytes_ = 0;
  bool stopping_ = false;
  int cancel_[2] = {-1, -1};  // a pipe: written to end the children's waits
  std::vector<std::unique_ptr<ConfinedExtractor>> extractors_;
  std::vector<std::thread> workers_;
};
