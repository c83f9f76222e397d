// SPDX-License-Identifier: MIT
#include "mime/mime_record_maker.h"

#include <strings.h>

#include <string_view>
#include <vector>

#include "conversion/records/convert_mail.h"
#include "conversion/records/import_record.h"
#include "conversion/records/record_fields.h"
#include "conversion/records/split_lines.h"
#include "mime/charset.h"
#include "mime/mail_decoder.h"

namespace {

// The body goes through the output charset this much at a time, so that a
// huge text is never held twice over.
constexpr size_t kChunkBytes = size_t{1} << 20;
// Records held back while their documents are read: enough to keep two
// children busy past a slow document, few enough to keep memory flat.
constexpr size_t kMaxHeldRecords = 8;
constexpr size_t kMaxHeldBytes = size_t{64} << 20;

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

struct MimeRecordMaker::Decoded {
  std::string name;
  DecodedMail mail;
  size_t bytes;  // of its text so far
};

MimeRecordMaker::MimeRecordMaker(const ConversionOptions& options, const std::string& charset,
                                 const AttachmentTextOptions& attachments)
    : options_(options),
      decoder_(std::make_unique<MailDecoder>(attachments)),
      charset_(std::make_unique<OutputCharset>(charset)),
      holdBack_(attachments.enabled) {}

MimeRecordMaker::~MimeRecordMaker() = default;

std::string MimeRecordMaker::HeadLine(std::string_view utf8) {
  return OneLine(charset_->Convert(utf8));
}

void MimeRecordMaker::AppendRecord(const std::string& name, FileBytes bytes, LineList& out) {
  DecodedMail mail = decoder_->Decode(std::string_view(bytes.data.get(), bytes.size));
  bytes = FileBytes{};
  size_t size = 0;
  for (const std::string& piece : mail.text) size += piece.size();
  held_.push_back({name, std::move(mail), size});
  heldBytes_ += size;
  while (!held_.empty() && (!holdBack_ || held_.size() > kMaxHeldRecords ||
                            heldBytes_ > kMaxHeldBytes || held_.front().mail.Ready())) {
    WriteFirst(out);
  }
}

void MimeRecordMaker::Finish(LineList& out) {
  while (!held_.empty()) WriteFirst(out);
}

void MimeRecordMaker::WriteFirst(LineList& out) {
  Decoded first = std::move(held_.front());
  held_.pop_front();
  heldBytes_ -= first.bytes;
  Write(first, out);
}

void MimeRecordMaker::Write(Decoded& decoded, LineList& out) {
  DecodedMail& mail = decoded.mail;
  const std::string& name = decoded.name;
  mail.Complete();

  // Tag lines and body lines are made in the output charset: what the
  // conversion writes ("＃" as "#" in ASCII//TRANSLIT, say) is what the
  // escape rules must see.
  ImportRecord record;
  keywords_.clear();
  for (const auto& [prefix, wanted] : KeywordFields(options_)) {
    if (!wanted) continue;
    const std::string* line = FindField(mail.header, prefix);
    if (line == nullptr) continue;
    keywords_.push_back(HeadLine(*line));
    if (prefix == kSubjectPrefix) subject_ = HeadLine(line->substr(prefix.size()));
  }
  for (const std::string& line : keywords_) record.keywordLines.push_back(line);
  if (FindField(mail.header, kSubjectPrefix) != nullptr) record.subject = subject_;
  record.width = options_.widthText.empty() ? "76" : HeadLine(decoder_->ToUtf8(options_.widthText));
  if (options_.recordFileName) record.fileName = HeadLine(decoder_->ToUtf8(FileNameOf(name)));
  record.AppendHeadTo(out);

  std::string chunk;
  auto flush = [&] {
    // Bytes the decoder let through as they stood are made valid as well.
    bool asItIs = charset_->IsUtf8() && IsValidUtf8(chunk);
    std::string converted;
    if (!asItIs) converted = charset_->Convert(chunk);
    body_.Clear();
    ForEachLine(asItIs ? std::string_view(chunk) : std::string_view(converted),
                [this](std::string_view line) { body_.Append(line); });
    EscapeBody(body_);
    out.AppendAll(body_);
    chunk.clear();
  };
  // The decoder's lines hold no CR, LF or NUL; its text ends every line.
  for (const std::string& line : mail.header) chunk += line + '\n';
  chunk += '\n';
  for (std::string& piece : mail.text) {
    ForEachLine(piece, [&](std::string_view line) {
      chunk.append(line);
      chunk += '\n';
      if (chunk.size() >= kChunkBytes) flush();
    });
    piece = {};
  }
  flush();
  record.AppendTailTo(out);
}
