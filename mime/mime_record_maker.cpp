// SPDX-License-Identifier: MIT
#include "mime/mime_record_maker.h"

#include <strings.h>

#include <string_view>
#include <vector>

#include "conversion/convert_mail.h"
#include "conversion/import_record.h"
#include "conversion/record_fields.h"
#include "conversion/split_lines.h"
#include "mime/charset.h"
#include "mime/mail_decoder.h"

namespace {

// The first header line that begins with prefix ("Subject:"), by name
// whatever its case.
const std::string* FindField(const std::vector<std::string>& header, std::string_view prefix) {
  for (const std::string& line : header) {
    if (line.size() >= prefix.size() &&
        strncasecmp(line.c_str(), prefix.data(), prefix.size()) == 0) {
      return &line;
    }
  }
  return nullptr;
}

}  // namespace

MimeRecordMaker::MimeRecordMaker(const ConversionOptions& options, const std::string& charset)
    : options_(options),
      decoder_(std::make_unique<MailDecoder>()),
      charset_(std::make_unique<OutputCharset>(charset)) {}

MimeRecordMaker::~MimeRecordMaker() = default;

void MimeRecordMaker::AppendRecord(const std::string& name, FileBytes bytes, LineList& out) {
  DecodedMail mail = decoder_->Decode(std::string_view(bytes.data.get(), bytes.size));
  bytes = FileBytes{};

  ImportRecord record;
  for (const auto& [prefix, wanted] : KeywordFields(options_)) {
    if (!wanted) continue;
    const std::string* line = FindField(mail.header, prefix);
    if (line == nullptr) continue;
    record.keywordLines.push_back(*line);
    if (prefix == kSubjectPrefix) record.subject = std::string_view(*line).substr(prefix.size());
  }
  record.width = options_.widthText.empty() ? "76" : OneLine(decoder_->ToUtf8(options_.widthText));
  if (options_.recordFileName) record.fileName = OneLine(decoder_->ToUtf8(FileNameOf(name)));

  // The decoder's lines hold no CR, LF or NUL.
  body_.Clear();
  for (const std::string& line : mail.header) body_.Append(line);
  body_.Append("");
  ForEachLine(mail.text, [this](std::string_view line) { body_.Append(line); });
  EscapeBody(body_);

  if (charset_->IsUtf8()) {
    record.AppendTo(body_, out);
    return;
  }
  // The whole record goes through the converter at once.
  record_.Clear();
  record.AppendTo(body_, record_);
  std::string text;
  for (size_t i = 0; i < record_.Count(); ++i) {
    text += record_[i];
    text += '\n';
  }
  std::string converted = charset_->Convert(text);
  size_t start = 0;
  while (start < converted.size()) {
    size_t end = converted.find('\n', start);
    out.Append(std::string_view(converted).substr(start, end - start));
    start = end + 1;
  }
}
