// SPDX-License-Identifier: MIT
#include "mime/charset.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Every charset name a mail declares may open a converter; thousands of
// invented names must not keep thousands open, and a name dropped from the
// cache converts as well when it comes back.
TEST(Utf8Decoder, KeepsABoundedNumberOfConverters) {
  Utf8Decoder decoder;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 200; ++i) {
      const std::string name = "CP932//x" + std::to_string(i);
      ASSERT_EQ(decoder.ToUtf8("\x82\xa0", name), "\xe3\x81\x82") << name;
      ASSERT_LE(decoder.OpenConverters(), Utf8Decoder::kMaxConverters);
    }
  }
}

}  // namespace
