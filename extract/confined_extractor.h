// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>

#include "extract/document_format.h"
#include "extract/document_reader.h"
#include "extract/time_budget.h"

// Reads documents in a confined child process (the helper program), one
// child serving one document after another. A document still being read
// when its time is up is given up by the child itself, which serves the
// next; a child that dies, does not give up in time or cannot be started
// gives a reason (with the last line it wrote on standard error, when it
// ended by itself), and the next document gets a new child. A readable cancel descriptor ends any
// wait for the child at once, as a failure.
class ConfinedExtractor {
 public:
  explicit ConfinedExtractor(std::string helper,
                             std::chrono::milliseconds timeout = std::chrono::seconds(20),
                             int cancel = -1);
  ~ConfinedExtractor();
  ConfinedExtractor(const ConfinedExtractor&) = delete;
  ConfinedExtractor& operator=(const ConfinedExtractor&) = delete;

  // budget, when given, may end the reading before the child's own time
  // does, and gives its reason then.
  ExtractionResult Extract(DocumentFormat format, std::string_view bytes, size_t limit,
                           TimeBudget* budget = nullptr);

 private:
  bool Start();
  // Ends the child, killing it unless it has already gone, and says why it
  // went.
  std::string Stop(bool kill);
  bool Send(std::string_view bytes, std::chrono::steady_clock::time_point deadline);
  bool Receive(char* data, size_t size, std::chrono::steady_clock::time_point deadline);
  // Waits until the socket is ready for events, false on time-out or
  // cancel; meanwhile keeps what the child says on standard error.
  bool Wait(short events, std::chrono::steady_clock::time_point deadline);
  // Reads what the child said, false when nothing more is there now.
  bool Hear();

  std::string helper_;
  std::chrono::milliseconds timeout_;
  int cancel_;
  pid_t child_ = -1;
  int socket_ = -1;
  int said_ = -1;      // the child's standard error
  std::string heard_;  // the end of what it said there
  bool timedOut_ = false;
};

// Where mail2ren-extract is: beside the running program (the build tree),
// else where it was installed.
std::string ExtractorPath();
