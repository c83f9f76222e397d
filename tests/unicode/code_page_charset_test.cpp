// SPDX-License-Identifier: MIT
#include "unicode/code_page_charset.h"

#include <gtest/gtest.h>

#include <utility>

// Several code page numbers may share one iconv name: 50220, 50221, 50222 and 51932 give CP932 as
// 932 does, while 20932 gives EUC-JP.
TEST(CodePageCharset, NamesIconvKnows) {
  const std::pair<int, const char*> cases[] = {
      {65001, "UTF-8"},      {1200, "UTF-16LE"},    {1201, "UTF-16BE"},     {20127, "ASCII"},
      {932, "CP932"},        {50220, "CP932"},      {50221, "CP932"},       {50222, "CP932"},
      {51932, "CP932"},      {20932, "EUC-JP"},     {936, "GBK"},           {54936, "GB18030"},
      {950, "BIG5"},         {51949, "EUC-KR"},     {20866, "KOI8-R"},      {21866, "KOI8-U"},
      {28591, "ISO-8859-1"}, {28599, "ISO-8859-9"}, {28605, "ISO-8859-15"}, {28590, "CP28590"},
      {28600, "CP28600"},    {1252, "CP1252"},      {1251, "CP1251"},       {874, "CP874"},
  };
  // The number is printed on failure, because the name CP932 alone would fit five of the cases.
  for (const auto& [codePage, name] : cases) EXPECT_EQ(CodePageCharset(codePage), name) << codePage;
}
