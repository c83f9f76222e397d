// SPDX-License-Identifier: MIT
#include "extract/extraction_protocol.h"

#include <cstring>

namespace {

void Put(std::string& out, std::uint64_t value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

std::uint64_t Get(const char* in) {
  std::uint64_t value;
  // Copied bytewise because a number may start at an unaligned offset, such as 1, where reading
  // through a cast pointer is undefined.
  std::memcpy(&value, in, sizeof value);
  return value;
}

}  // namespace

std::string EncodeRequest(const ExtractionRequest& request) {
  std::string head(1, static_cast<char>(request.format));
  Put(head, request.limit);
  Put(head, request.milliseconds);
  Put(head, request.size);
  return head;
}

ExtractionRequest DecodeRequest(const char* head) {
  // The offsets mirror the order in EncodeRequest: format at 0, limit at 1, milliseconds at 9,
  // size at 17, 25 bytes in all.
  return {static_cast<DocumentFormat>(head[0]), Get(head + 1), Get(head + 9), Get(head + 17)};
}

std::string EncodeAnswer(const ExtractionAnswer& answer) {
  std::string head(1, static_cast<char>(answer.status));
  Put(head, answer.size);
  return head;
}

ExtractionAnswer DecodeAnswer(const char* head) {
  return {static_cast<AnswerStatus>(head[0]), Get(head + 1)};
}
