// SPDX-License-Identifier: MIT
#include "extract/shared_document_reader.h"

#include <utility>

SharedDocumentReader::SharedDocumentReader(std::string helper, std::chrono::milliseconds timeout,
                                           size_t children)
    : helper_(std::move(helper)), timeout_(timeout), children_(children) {}

SharedDocumentReader::~SharedDocumentReader() = default;

// The reader, once started, stays until this ends, so it is called without
// the lock: a thread that waits there for room in the queue holds up no
// other.
std::future<std::string> SharedDocumentReader::Extract(DocumentFormat format, std::string bytes,
                                                       size_t limit, Answer answer,
                                                       std::shared_ptr<TimeBudget> budget) {
  DocumentReader* reader;
  {
    std::lock_guard lock(mutex_);
    if (!reader_) reader_ = StartDocumentReader(helper_, timeout_, children_);
    reader = reader_.get();
  }
  return reader->Extract(format, std::move(bytes), limit, std::move(answer), std::move(budget));
}
