// SPDX-License-Identifier: MIT
#include "extract/shared_document_reader.h"

#include <stdexcept>
#include <utility>

SharedDocumentReader::SharedDocumentReader(std::string helper, std::chrono::milliseconds timeout,
                                           size_t children)
    : helper_(std::move(helper)), timeout_(timeout), children_(children) {}

SharedDocumentReader::~SharedDocumentReader() = default;

// The reader is called without the lock, so that a thread that waits there
// for room in the queue holds up no other; it lives until the last such
// call is over.
std::future<std::string> SharedDocumentReader::Extract(DocumentFormat format, std::string bytes,
                                                       size_t limit, Answer answer,
                                                       std::shared_ptr<TimeBudget> budget) {
  std::shared_ptr<DocumentReader> reader;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) throw std::runtime_error("the reader of attached documents was stopped");
    if (!reader_) reader_ = StartDocumentReader(helper_, timeout_, children_);
    reader = reader_;
  }
  return reader->Extract(format, std::move(bytes), limit, std::move(answer), std::move(budget));
}

void SharedDocumentReader::Stop() {
  std::shared_ptr<DocumentReader> reader;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    reader = std::move(reader_);
  }
  // The pool ends here, unless a thread is still handing it a document.
}
