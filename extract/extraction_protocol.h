// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "extract/document_format.h"

// What mail2ren and its extraction child say to each other over their
// socket: a request (format, text limit, time, document bytes), then an
// answer (the text, or why there is none). Both ends run on one machine from one
// build, so numbers go in the machine's own byte order.
struct ExtractionRequest {
  DocumentFormat format = DocumentFormat::kNone;
  std::uint64_t limit = 0;
  std::uint64_t milliseconds = 0;  // how long the reading may take
  std::uint64_t size = 0;          // the document's bytes follow
};

enum class AnswerStatus : char {
  kFailed,
  kRead,
  // The reading stopped when its time was up: the child lives on.
  kOutOfTime,
};

struct ExtractionAnswer {
  AnswerStatus status = AnswerStatus::kFailed;
  std::uint64_t size = 0;  // the text, or the reason, follows
};

// The bytes of a request's or an answer's head.
constexpr size_t kRequestHeadBytes = 1 + 8 + 8 + 8;
constexpr size_t kAnswerHeadBytes = 1 + 8;

std::string EncodeRequest(const ExtractionRequest& request);
ExtractionRequest DecodeRequest(const char* head);
std::string EncodeAnswer(const ExtractionAnswer& answer);
ExtractionAnswer DecodeAnswer(const char* head);
