// SPDX-License-Identifier: MIT
#include "mime/mail_decoder.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "conversion/record_fields.h"
#include "mime/charset.h"
#include "mime/gobject_ptr.h"
#include "mime/html_text.h"

namespace {

constexpr std::string_view kAttachment = "[添付ファイル] ";
// Levels of parts and attached messages walked; deeper, the text is kept as
// it stands. GMime's parser goes about 1,000 deep.
constexpr int kMaxDepth = 2048;

// Folded lines joined: a line break followed by white space goes, the white
// space stays. A stray CR or LF left would split the line, so it becomes a
// space.
std::string Unfold(std::string_view raw) {
  std::string value;
  value.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    if (c == '\n' || c == '\r') {
      bool folded = i + 1 < raw.size() && (raw[i + 1] == ' ' || raw[i + 1] == '\t');
      if (!folded && i + 1 < raw.size()) value += ' ';
      continue;
    }
    value += c;
  }
  return value;
}

void EndLine(std::string& text) {
  if (!text.empty() && text.back() != '\n') text += '\n';
}

bool TypeIs(GMimeObject* part, const char* type, const char* subtype) {
  return g_mime_content_type_is_type(g_mime_object_get_content_type(part), type, subtype);
}

}  // namespace

struct MailDecoder::Impl {
  GMimeParserOptions* options = nullptr;
  Utf8Decoder charsets;

  Impl() {
    static std::once_flag started;
    std::call_once(started, [] { g_mime_init(); });
    options = g_mime_parser_options_new();
    const char* fallbacks[] = {"UTF-8", "CP932", "EUC-JP", "ISO-8859-1", nullptr};
    g_mime_parser_options_set_fallback_charsets(options, fallbacks);
    g_mime_parser_options_set_rfc2047_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_parameter_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
  }
  ~Impl() { g_mime_parser_options_free(options); }

  std::string DecodeHeaderValue(const char* raw) {
    std::string unfolded = Unfold(raw == nullptr ? "" : raw);
    GCharPtr decoded(g_mime_utils_header_decode_text(options, unfolded.c_str()));
    // GMime gives UTF-8; a value it left undecoded goes through the fallbacks.
    return decoded ? charsets.ToUtf8(decoded.get()) : charsets.ToUtf8(unfolded);
  }

  // The header section of a message, in the order of the mail: GMime keeps
  // the Content- fields with the message's body part, apart from the rest.
  void AppendHeader(GMimeMessage* message, std::vector<std::string>& lines) {
    std::vector<GMimeHeader*> headers;
    GMimeObject* body = g_mime_message_get_mime_part(message);
    for (GMimeObject* object : {GMIME_OBJECT(message), body}) {
      if (object == nullptr) continue;
      GMimeHeaderList* list = g_mime_object_get_header_list(object);
      int count = g_mime_header_list_get_count(list);
      for (int i = 0; i < count; ++i) headers.push_back(g_mime_header_list_get_header_at(list, i));
    }
    std::stable_sort(headers.begin(), headers.end(), [](GMimeHeader* a, GMimeHeader* b) {
      return g_mime_header_get_offset(a) < g_mime_header_get_offset(b);
    });
    for (GMimeHeader* header : headers) {
      std::string line = charsets.ToUtf8(g_mime_header_get_name(header));
      line += ':';
      line += DecodeHeaderValue(g_mime_header_get_raw_value(header));
      // An encoded word may hide line breaks, which would split the field.
      lines.push_back(OneLine(line));
    }
  }

  // The part's content with its transfer encoding undone.
  static std::string Content(GMimePart* part) {
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (content == nullptr) return {};
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, stream.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
  }

  std::string PartText(GMimePart* part) {
    const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    return charsets.ToUtf8(Content(part), charset == nullptr ? "" : charset);
  }

  void AppendAttachmentLine(GMimeObject* part, size_t size, std::string& text) {
    GCharPtr type(g_mime_content_type_get_mime_type(g_mime_object_get_content_type(part)));
    const char* name = GMIME_IS_PART(part) ? g_mime_part_get_filename(GMIME_PART(part)) : nullptr;
    EndLine(text);
    text += kAttachment;
    if (name != nullptr) text += charsets.ToUtf8(name) + " ";
    text += "(" + charsets.ToUtf8(type ? type.get() : "application/octet-stream") + ", " +
            std::to_string(size) + " bytes)\n";
  }

  void AppendLeaf(GMimePart* part, std::string& text) {
    GMimeObject* object = GMIME_OBJECT(part);
    bool attached = g_mime_part_is_attachment(part);
    if (!attached && TypeIs(object, "text", "plain")) {
      EndLine(text);
      text += PartText(part);
    } else if (!attached && TypeIs(object, "text", "html")) {
      EndLine(text);
      text += HtmlToText(PartText(part));
    } else {
      AppendAttachmentLine(object, Content(part).size(), text);
    }
  }

  // Of an alternative, the plain text when there is one, else the HTML,
  // else the last (the richest) part.
  GMimeObject* Preferred(GMimeMultipart* alternative) {
    int count = g_mime_multipart_get_count(alternative);
    for (const char* subtype : {"plain", "html"}) {
      for (int i = 0; i < count; ++i) {
        GMimeObject* part = g_mime_multipart_get_part(alternative, i);
        if (TypeIs(part, "text", subtype)) return part;
      }
    }
    return count > 0 ? g_mime_multipart_get_part(alternative, count - 1) : nullptr;
  }

  void AppendMessage(GMimeMessage* message, std::string& text, int depth) {
    std::vector<std::string> header;
    AppendHeader(message, header);
    EndLine(text);
    for (const std::string& line : header) text += line + "\n";
    text += "\n";
    AppendObject(g_mime_message_get_mime_part(message), text, depth + 1);
  }

  // Parses again, on its own, what GMime left unparsed because it lies
  // deeper than its parser goes: a message/rfc822 part's bytes, or the body
  // of a multipart after the header given.
  void AppendReparsed(std::string_view head, std::string body, bool message, std::string& text,
                      int depth) {
    GObjectPtr<GMimeStream> stream(g_mime_stream_cat_new());
    for (std::string_view bytes : {head, std::string_view(body)}) {
      if (bytes.empty()) continue;
      GObjectPtr<GMimeStream> source(g_mime_stream_mem_new());
      g_mime_stream_write(source.get(), bytes.data(), bytes.size());
      g_mime_stream_reset(source.get());
      g_mime_stream_cat_add_source(GMIME_STREAM_CAT(stream.get()), source.get());
    }
    body = {};
    GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    if (message) {
      GObjectPtr<GMimeMessage> inner(g_mime_parser_construct_message(parser.get(), options));
      if (inner) AppendMessage(inner.get(), text, depth);
    } else {
      GObjectPtr<GMimeObject> inner(g_mime_parser_construct_part(parser.get(), options));
      AppendObject(inner.get(), text, depth + 1);
    }
  }

  // Past our own depth the bytes as they stand, so that the walk's stack
  // stays bounded and the words are still there.
  void AppendFlat(std::string_view bytes, std::string& text) {
    EndLine(text);
    text += charsets.ToUtf8(bytes);
  }

  // A multipart without parts: GMime's parser stopped at its depth and kept
  // the rest as the prologue, or the boundary never came. Its text is kept.
  void AppendPartless(GMimeMultipart* multipart, std::string& text, int depth) {
    const char* prologue = g_mime_multipart_get_prologue(multipart);
    const char* boundary = g_mime_multipart_get_boundary(multipart);
    if (prologue == nullptr) return;
    bool parts = boundary != nullptr && strstr(prologue, boundary) != nullptr;
    if (!parts || depth >= kMaxDepth) {
      AppendFlat(prologue, text);
      return;
    }
    const char* type = g_mime_object_get_header(GMIME_OBJECT(multipart), "Content-Type");
    AppendReparsed(std::string("Content-Type:") + type + "\n\n", prologue, false, text, depth);
  }

  void AppendObject(GMimeObject* object, std::string& text, int depth) {
    if (object == nullptr) return;
    if (GMIME_IS_MULTIPART(object)) {
      GMimeMultipart* multipart = GMIME_MULTIPART(object);
      if (g_mime_multipart_get_count(multipart) == 0) {
        AppendPartless(multipart, text, depth);
      } else if (TypeIs(object, "multipart", "alternative")) {
        AppendObject(Preferred(multipart), text, depth + 1);
      } else {
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i) {
          AppendObject(g_mime_multipart_get_part(multipart, i), text, depth + 1);
        }
      }
    } else if (GMIME_IS_MESSAGE_PART(object)) {
      GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
      if (inner != nullptr) AppendMessage(inner, text, depth);
    } else if (GMIME_IS_PART(object) && TypeIs(object, "message", "rfc822")) {
      // Left as a plain part past GMime's depth.
      if (depth >= kMaxDepth) {
        AppendFlat(Content(GMIME_PART(object)), text);
      } else {
        AppendReparsed({}, Content(GMIME_PART(object)), true, text, depth);
      }
    } else if (GMIME_IS_PART(object)) {
      AppendLeaf(GMIME_PART(object), text);
    } else {
      AppendAttachmentLine(object, 0, text);
    }
  }

  DecodedMail Decode(std::string_view bytes) {
    DecodedMail mail;
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
    GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    GObjectPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), options));
    if (message) {
      AppendHeader(message.get(), mail.header);
      AppendObject(g_mime_message_get_mime_part(message.get()), mail.text, 0);
    } else {
      mail.text = charsets.ToUtf8(bytes);
    }
    // A NUL would end the text by the line rules; what follows it is kept.
    std::erase(mail.text, '\0');
    return mail;
  }
};

MailDecoder::MailDecoder() : impl_(std::make_unique<Impl>()) {}

MailDecoder::~MailDecoder() = default;

DecodedMail MailDecoder::Decode(std::string_view bytes) { return impl_->Decode(bytes); }

std::string MailDecoder::ToUtf8(std::string_view bytes) { return impl_->charsets.ToUtf8(bytes); }
