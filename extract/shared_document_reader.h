// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "extract/document_reader.h"

// One reader for the decoders of a run, whatever thread each decodes on,
// so that they feed the same children under the same time rules. This
// system's reader is started at the first document: a run whose mails have
// none starts no child.
class SharedDocumentReader : public DocumentReader {
 public:
  SharedDocumentReader(std::string helper, std::chrono::milliseconds timeout, size_t children);
  ~SharedDocumentReader() override;

  // Throws once stopped.
  std::future<std::string> Extract(DocumentFormat format, std::string bytes, size_t limit,
                                   Answer answer,
                                   std::shared_ptr<TimeBudget> budget = nullptr) override;
  // Ends the children without their answers, so that a run that failed
  // does not wait out the documents in flight: those queued or being read
  // come to nothing, those given later throw.
  void Stop();

 private:
  std::string helper_;
  std::chrono::milliseconds timeout_;
  size_t children_;
  std::mutex mutex_;
  bool stopped_ = false;
  std::shared_ptr<DocumentReader> reader_;
};
