// SPDX-License-Identifier: MIT
#include "mime/encoded_words.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "mime/charset.h"

namespace {

struct Case {
  const char* value;
  const char* expected;
};

// Split words as mailers write them; GMime 3.2.13 decodes adjacent base64
// words as one stream and loses all after the first padding.
TEST(HeaderTextDecoder, DecodesEachWordAndJoinsTheirBytes) {
  const Case cases[] = {
      {"=?ISO-2022-JP?B?GyRCMnE1RCROGyhC?= =?ISO-2022-JP?B?GyRCN28kSyREJCQkRhsoQg==?= "
       "=?ISO-2022-JP?B?GyRCJDQzTkcnGyhC?=",
       "会議の件についてご確認"},
      {"=?UTF-8?B?SGVsbG8=?= =?UTF-8?B?IHdvcmxk?=", "Hello world"},
      {"=?utf-8?b?5Lw=?=\t =?UTF-8?B?muitsA==?=", "会議"},  // a character split in two
      {"=?ISO-8859-1?Q?caf=E9?= =?UTF-8?B?5pel?=", "café日"},
      {"=?UTF-8?q?a_b=E2=80=94c?=", "a b—c"},
      {"=?ISO-8859-1?Q?caf=e9_=GG=4?=", "café =GG=4"},
      {"Re: =?UTF-8?B?5Lya6K2w?= (2)", "Re: 会議 (2)"},
      {"Re:=?UTF-8?B?5Lya6K2w?=", "Re:会議"},
      {"\"=?UTF-8?B?5bGx55Sw?=\" <a@b>", "\"山田\" <a@b>"},
      {"=?UTF-8*ja?B?5pel?=", "日"},
      {"=?UTF-8?B?5pel?= x =?UTF-8?B?5pel?=", "日 x 日"},
      {"=?iso-2022-jp?B?GyRCMnE1RBsoQg==?==?iso-2022-jp?B?GyRCJE4bKEI=?=", "会議の"},
      {"a =? b ?= c", "a =? b ?= c"},
      {"=?x?Z?abc?= =?UTF-8?Q?a b?=", "=?x?Z?abc?= =?UTF-8?Q?a b?="},
      {"=?UTF-8?B?5pel", "=?UTF-8?B?5pel"},
      {"", ""},
  };
  Utf8Decoder charsets;
  std::vector<std::string> declared;
  HeaderTextDecoder decoder(charsets, declared);
  for (const Case& c : cases) EXPECT_EQ(decoder.Decode(c.value), c.expected) << c.value;
}

// A value that ends inside the start of an encoded word is read to its end
// and not one byte beyond: each is held in a buffer of exactly its size, so
// that the sanitized build sees a read past it.
TEST(HeaderTextDecoder, ValueEndingInsideAWordIsReadNoFurther) {
  Utf8Decoder charsets;
  std::vector<std::string> declared;
  HeaderTextDecoder decoder(charsets, declared);
  for (std::string_view value : {"=?UTF-8?B", "=?UTF-8?", "=?x?Q?ab", "a =?UTF-8?B?5pel?"}) {
    auto exact = std::make_unique<char[]>(value.size());
    std::copy(value.begin(), value.end(), exact.get());
    EXPECT_EQ(decoder.Decode(std::string_view(exact.get(), value.size())), value);
  }
}

// Undeclared 8-bit bytes: the mail's own charsets come before the guesses,
// but bytes that are valid UTF-8 stay UTF-8 whatever the mail declares.
TEST(HeaderTextDecoder, RawBytesTryTheMailsCharsetsFirst) {
  Utf8Decoder charsets;
  std::vector<std::string> declared = {"us-ascii", "ISO-8859-1"};
  HeaderTextDecoder decoder(charsets, declared);
  EXPECT_EQ(decoder.Decode("Forma\xe7\xe3o =?UTF-8?B?5pel?="), "Formação 日");
  EXPECT_EQ(decoder.Decode("Formação"), "Formação");
  declared.clear();
  EXPECT_EQ(decoder.Decode("\x89\xef\x8b\x63"), "会議");

  std::vector<std::string> found;
  AddEncodedWordCharsets("=?koi8-r?B?YQ==?= =?KOI8-R?Q?b?= x =?utf-8*en?Q?c?=", found);
  EXPECT_EQ(found, (std::vector<std::string>{"koi8-r", "utf-8"}));
  // Each is tried on every raw header: a mail naming thousands gets a few.
  std::string many;
  for (int i = 0; i < 100; ++i) many += "=?CP932//x" + std::to_string(i) + "?Q?a?= ";
  AddEncodedWordCharsets(many, found);
  EXPECT_EQ(found.size(), kMaxDeclaredCharsets);
}

TEST(HeaderParameter, JoinsContinuationsAndDecodesEveryForm) {
  const Case cases[] = {
      {"attachment; filename*0*=UTF-8''%E4%BC%9A%E8%AD%B0; filename*1*=%E8%B3%87%E6%96%99.pdf",
       "会議資料.pdf"},
      {"attachment; filename*1*=%E8%B3%87%E6%96%99.pdf; filename*0*=utf-8'ja'%E4%BC%9A%E8%AD%B0",
       "会議資料.pdf"},
      {"attachment; filename=\"=?UTF-8?B?5Lya6K2w?= =?UTF-8?B?6LOH5paZLnBkZg==?=\"",
       "会議資料.pdf"},
      {"attachment; filename*0=\"long \"; filename*1=\"name.txt\"", "long name.txt"},
      {"attachment; filename*0*=ISO-8859-1'en'caf%E9; filename*1=.txt", "café.txt"},
      {"inline; FileName=\"a \\\"q\\\"; b.txt\"", "a \"q\"; b.txt"},
      {"attachment; filename=old.txt; filename*=UTF-8''%E6%97%A5.txt", "日.txt"},
      {"attachment;filename = plain.txt ; size=3", "plain.txt"},
      {"attachment; filenamex=no.txt; name=no.txt", ""},
      {"attachment; filename*=UTF-8''my_%E6%97%A5.txt", "my_日.txt"},
      {"attachment; filename*0*=UTF-8''a_b; filename*1*=%E6%97%A5_c.txt", "a_b日_c.txt"},
      {"attachment; filename=\"abc\\", "abc\\"},
      {"attachment; filename*0=a; filename*1x=b; filename*99999999999=c; filename*2=d", "ad"},
      {"attachment", ""},
  };
  Utf8Decoder charsets;
  std::vector<std::string> declared;
  HeaderTextDecoder decoder(charsets, declared);
  for (const Case& c : cases) {
    EXPECT_EQ(HeaderParameter(c.value, "filename", decoder), c.expected) << c.value;
  }
  // A value that ends the text it is in: nothing past it is read.
  const std::string longer = "attachment; filename=    ";
  EXPECT_EQ(HeaderParameter(std::string_view(longer).substr(0, 22), "filename", decoder), "");
}

}  // namespace
