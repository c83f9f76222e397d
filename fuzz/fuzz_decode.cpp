// SPDX-License-Identifier: MIT
// The MIME decoding path on any bytes: never a crash, a hang or a leak, and
// every record well formed in each output charset (UTF-8, CP932,
// ASCII//TRANSLIT; valid UTF-8 for UTF-8): "#S" first, "#E" and an empty
// line last, tag lines only in their places, no body line a tag.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "mime/charset.h"
#include "mime/mime_record_maker.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckRecord(const LineList& out) {
  size_t n = out.Count();
  Check(n >= 4 && out[0] == "#S" && out[n - 2] == "#E" && out[n - 1].empty());
  size_t i = 1;
  while (out[i].starts_with("#K")) ++i;
  Check(i - 1 <= 6);
  if (out[i].starts_with("#T")) ++i;
  Check(out[i++].starts_with("#W"));
  if (out[i].starts_with("#F")) ++i;
  for (; i < n - 2; ++i) Check(!out[i].starts_with('#'));
  for (i = 0; i < n; ++i) {
    Check(out[i].find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ConversionOptions options = [] {
    ConversionOptions all;
    all.includeTo = all.includeReplyTo = all.includeCc = true;
    return all;
  }();
  static MimeRecordMaker utf8(options, "UTF-8");
  static MimeRecordMaker cp932(options, "CP932");
  // Transliteration writes full-width "＃Ｅ" as "#E": still no tag.
  static MimeRecordMaker ascii(options, "ASCII//TRANSLIT");
  for (MimeRecordMaker* maker : {&utf8, &cp932, &ascii}) {
    FileBytes bytes{std::make_unique<char[]>(size), size};
    if (size > 0) std::memcpy(bytes.data.get(), data, size);
    LineList out;
    maker->AppendRecord("fuzz/mail.eml", std::move(bytes), out);
    CheckRecord(out);
    for (size_t i = 0; maker == &utf8 && i < out.Count(); ++i) Check(IsValidUtf8(out[i]));
  }
  return 0;
}
