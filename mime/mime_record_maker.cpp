// SPDX-License-Identifier: MIT
#include "mime/mime_record_maker.h"

#include <strings.h>

#include <array>
#include <utility>

#include "conversion/convert_mail.h"
#include "conversion/import_record.h"
#include "mime/charset.h"
#include "mime/mail_decoder.h"

namespace {

// Header fields in the order of the keyword lines.
std::array<std::pair<const char*, bool>, 6> KeywordFields(const ConversionOptions& options) {
  return {{{"Subject", true},
           {"From", options.includeFrom},
           {"To", options.includeTo},
           {"Date", options.includeDate},
           {"Reply-To", options.includeReplyTo},
           {"CC", options.includeCc}}};
}

// The first header line of the field, by name whatever its case.
const std::string* FindField(const std::vector<std::string>& header, const char* field) {
  size_t length = std::strlen(field);
  for (const std::string& line : header) {
    if (line.size() > length && line[length] == ':' &&
        strncasecmp(line.c_str(), field, length) == 0) {
      return &line;
    }
  }
  return nullptr;
}

std::string_view FileNameOf(std::string_view path) {
  size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// Appends text's lines (CR LF, CR or LF end one; a break at the end adds no
// empty line) to lines; NUL bytes, which would end the text, are dropped.
void AppendLines(std::string_view text, LineList& lines) {
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.Append(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c != '\0') {
      line += c;
    }
  }
  if (!line.empty()) lines.Append(line);
}

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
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
  for (const auto& [field, wanted] : KeywordFields(options_)) {
    if (!wanted) continue;
    const std::string* line = FindField(mail.header, field);
    if (line == nullptr) continue;
    record.keywordLines.push_back(*line);
    if (std::strcmp(field, "Subject") == 0) {
      record.subject = std::string_view(*line).substr(std::strlen(field) + 1);
    }
  }
  record.width =
      options_.widthText.empty() ? "76" : OneLine(decoder_->ToUtf8(options_.widthText));
  if (options_.recordFileName) record.fileName = OneLine(decoder_->ToUtf8(FileNameOf(name)));

  body_.Clear();
  for (const std::string& line : mail.header) AppendLines(line, body_);
  body_.Append("");
  AppendLines(mail.text, body_);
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
