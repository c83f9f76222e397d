// SPDX-License-Identifier: MIT
#include "extract/extraction_protocol.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Every field of a head comes back as it went, each from its own bytes: the
// heads are read out of a larger buffer, as the child reads them.
TEST(ExtractionProtocol, HeadsComeBackAsTheyWent) {
  const ExtractionRequest requests[] = {
      {DocumentFormat::kPdf, 1048576, 20000, 123456789},
      {DocumentFormat::kRtf, 1, 0xFFFFFFFFFFFFFFFFull, 0},
      {DocumentFormat::kNone, 0x0102030405060708ull, 7, 0x1122334455667788ull},
  };
  for (const ExtractionRequest& request : requests) {
    std::string buffer = "\xAA" + EncodeRequest(request) + "\xBB";
    ASSERT_EQ(buffer.size(), kRequestHeadBytes + 2);
    ExtractionRequest back = DecodeRequest(buffer.data() + 1);
    EXPECT_EQ(back.format, request.format);
    EXPECT_EQ(back.limit, request.limit);
    EXPECT_EQ(back.milliseconds, request.milliseconds);
    EXPECT_EQ(back.size, request.size);
  }
  for (AnswerStatus status :
       {AnswerStatus::kFailed, AnswerStatus::kRead, AnswerStatus::kOutOfTime}) {
    std::string buffer = "\xAA" + EncodeAnswer({status, 0x0807060504030201ull}) + "\xBB";
    ASSERT_EQ(buffer.size(), kAnswerHeadBytes + 2);
    ExtractionAnswer back = DecodeAnswer(buffer.data() + 1);
    EXPECT_EQ(back.status, status);
    EXPECT_EQ(back.size, 0x0807060504030201ull);
  }
}

}  // namespace
