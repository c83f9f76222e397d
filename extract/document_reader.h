// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "extract/document_format.h"
#include "extract/time_budget.h"

// The text of a document, or why there is none.
struct ExtractionResult {
  bool ok = false;
  std::string text;  // UTF-8 when ok, else the reason as the record gives it
};

// Reads attached documents outside mail2ren's process, so that the next
// mail is decoded meanwhile; each document's answer, made text by the
// caller's function, comes through its own future.
class DocumentReader {
 public:
  virtual ~DocumentReader() = default;
  using Answer = std::function<std::string(ExtractionResult)>;
  // budget, shared by the documents of one mail, may be null.
  virtual std::future<std::string> Extract(DocumentFormat format, std::string bytes, size_t limit,
                                           Answer answer,
                                           std::shared_ptr<TimeBudget> budget = nullptr) = 0;
};

// This system's reader: confined children running helper, each document
// given timeout, children of them reading at once.
std::unique_ptr<DocumentReader> StartDocumentReader(std::string helper,
                                                    std::chrono::milliseconds timeout,
                                                    size_t children);
