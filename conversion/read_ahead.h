// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "conversion/input_file.h"
#include "conversion/mail_inputs.h"

// Reads the message files of the inputs, in order, on a second thread while
// the caller converts the ones before: a small queue of whole files, bounded
// in bytes. An mbox is left to the caller. The first input that cannot be
// read ends the reading; Take then throws its error, in list order.
class ReadAhead {
 public:
  explicit ReadAhead(const std::vector<MailInput>& inputs);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The bytes of the next input (empty for an mbox), waiting for them if
  // need be.
  FileBytes Take();

 private:
  struct Item {
    FileBytes bytes;
    std::exception_ptr error;
  };

  void Read();
  bool Ready() const;

  const std::vector<MailInput>& inputs_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> queue_;
  size_t queuedBytes_ = 0;
  bool stop_ = false;
  bool last_ = false;
  bool readerWaits_ = false;  // each waits on changed_ only while its flag is set
  bool takerWaits_ = false;
  std::thread reader_;
};
