// SPDX-License-Identifier: MIT
#include "mime/mail_decoder.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <utility>

#include "conversion/records/record_fields.h"
#include "mime/charset.h"
#include "mime/encoded_words.h"
#include "mime/gobject_ptr.h"
#include "mime/html_text.h"
#include "tnef/tnef_reader.h"

namespace {

constexpr std::string_view kAttachment = "[添付ファイル] ";
constexpr std::string_view kTnefFault = "[添付ファイルの中身を読み切れません: ";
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

using Pieces = std::vector<std::string>;

// Adds a piece of the text, ending it with a line end so that pieces never
// run into one another. A large part stays one piece and is never copied.
void Add(Pieces& text, std::string piece) {
  if (piece.empty()) return;
  if (piece.back() != '\n') piece += '\n';
  text.push_back(std::move(piece));
}

// Calls take(bytes) for the part's content with its transfer encoding
// undone, a piece at a time: an attachment is counted, not held.
template <class Take>
void ReadContent(GMimePart* part, Take take) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (content == nullptr) return;
  GMimeStream* raw = g_mime_data_wrapper_get_stream(content);
  if (raw == nullptr) return;
  g_mime_stream_reset(raw);
  GObjectPtr<GMimeStream> stream(g_mime_stream_filter_new(raw));
  GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
  if (encoding == GMIME_CONTENT_ENCODING_BASE64 ||
      encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
      encoding == GMIME_CONTENT_ENCODING_UUENCODE) {
    GObjectPtr<GMimeFilter> decode(g_mime_filter_basic_new(encoding, FALSE));
    g_mime_stream_filter_add(GMIME_STREAM_FILTER(stream.get()), decode.get());
  }
  // On the stack: a buffer from the heap, zeroed for every part, cost a
  // tenth of the decoding once threads had heaps of their own to fault in.
  char buffer[size_t{1} << 16];
  ssize_t got;
  while ((got = g_mime_stream_read(stream.get(), buffer, sizeof buffer)) > 0) {
    take(std::string_view(buffer, static_cast<size_t>(got)));
  }
}

// The part's content with its transfer encoding undone, in one string no
// larger than the encoded bytes.
std::string Content(GMimePart* part) {
  std::string bytes;
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  gint64 length =
      content == nullptr ? 0 : g_mime_stream_length(g_mime_data_wrapper_get_stream(content));
  if (length > 0) bytes.reserve(static_cast<size_t>(length) + 1);
  ReadContent(part, [&bytes](std::string_view piece) { bytes.append(piece); });
  return bytes;
}

size_t ContentSize(GMimePart* part) {
  size_t size = 0;
  ReadContent(part, [&size](std::string_view piece) { size += piece.size(); });
  return size;
}

// The mail's bytes as a GMime stream, without a copy: the caller's buffer
// stays its own and must outlive the stream and all parsed from it.
class BorrowedStream {
 public:
  explicit BorrowedStream(std::string_view bytes) {
    if (bytes.empty()) {
      stream_.reset(g_mime_stream_mem_new());
      return;
    }
    if (bytes.size() > G_MAXUINT) {
      stream_.reset(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
      return;
    }
    auto* data = reinterpret_cast<guint8*>(const_cast<char*>(bytes.data()));
    array_ = g_byte_array_new_take(data, bytes.size());
    stream_.reset(g_mime_stream_mem_new_with_byte_array(array_));
    g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream_.get()), FALSE);
  }
  ~BorrowedStream() {
    stream_.reset();
    // The bytes go back to the caller: only the array's header is freed.
    if (array_ != nullptr) g_byte_array_free(array_, FALSE);
  }
  BorrowedStream(const BorrowedStream&) = delete;
  BorrowedStream& operator=(const BorrowedStream&) = delete;
  GMimeStream* get() const { return stream_.get(); }

 private:
  GByteArray* array_ = nullptr;
  GObjectPtr<GMimeStream> stream_;
};

bool TypeIs(GMimeObject* part, const char* type, const char* subtype) {
  return g_mime_content_type_is_type(g_mime_object_get_content_type(part), type, subtype);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Whether text holds more than white space.
bool HasWords(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") != std::string_view::npos;
}

}  // namespace

struct MailDecoder::Impl {
  GMimeParserOptions* options = nullptr;
  Utf8Decoder charsets;
  std::vector<std::string> declared;  // the charsets the mail names
  HeaderTextDecoder headerText{charsets, declared};
  std::unique_ptr<AttachmentText> attachmentText;        // null unless asked for
  std::vector<DecodedMail::Pending>* pending = nullptr;  // the mail being decoded's
  bool bodySeen = false;  // whether the message being walked has text of its own

  explicit Impl(const AttachmentTextOptions& attachments) {
    if (attachments.enabled) attachmentText = std::make_unique<AttachmentText>(attachments);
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
    return headerText.Decode(Unfold(raw == nullptr ? "" : raw));
  }

  // The raw value of a field of the object's own header section, unfolded.
  static std::string RawField(GMimeObject* object, const char* name) {
    GMimeHeader* header =
        g_mime_header_list_get_header(g_mime_object_get_header_list(object), name);
    const char* raw = header == nullptr ? nullptr : g_mime_header_get_raw_value(header);
    return Unfold(raw == nullptr ? "" : raw);
  }

  // The charsets a mail names, for raw 8-bit header bytes: its parts'
  // charset= and its encoded words'.
  void CollectDeclared(GMimeMessage* message) {
    declared.clear();
    GMimeHeaderList* list = g_mime_object_get_header_list(GMIME_OBJECT(message));
    for (int i = 0; i < g_mime_header_list_get_count(list); ++i) {
      const char* raw = g_mime_header_get_raw_value(g_mime_header_list_get_header_at(list, i));
      if (raw != nullptr) AddEncodedWordCharsets(raw, declared);
    }
    g_mime_message_foreach(
        message,
        [](GMimeObject*, GMimeObject* part, gpointer data) {
          const char* charset = g_mime_object_get_content_type_parameter(part, "charset");
          auto* names = static_cast<std::vector<std::string>*>(data);
          if (charset != nullptr) AddDeclaredCharset(charset, *names);
        },
        &declared);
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
      std::string line = headerText.Raw(g_mime_header_get_name(header));
      line += ':';
      line += DecodeHeaderValue(g_mime_header_get_raw_value(header));
      // An encoded word may hide line breaks, which would split the field.
      lines.push_back(OneLine(line));
    }
  }

  std::string PartText(GMimePart* part) {
    const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    return charsets.ToUtf8Owned(Content(part), charset == nullptr ? "" : charset);
  }

  std::string AttachmentName(GMimeObject* part) {
    std::string name =
        HeaderParameter(RawField(part, "Content-Disposition"), "filename", headerText);
    if (name.empty()) name = HeaderParameter(RawField(part, "Content-Type"), "name", headerText);
    return name;
  }

  static std::string MimeType(GMimeObject* part) {
    GCharPtr type(g_mime_content_type_get_mime_type(g_mime_object_get_content_type(part)));
    return type ? type.get() : "application/octet-stream";
  }

  void AppendAttachmentLine(GMimeObject* part, const std::string& name, size_t size, Pieces& text) {
    AppendAttachmentLine(MimeType(part), name, size, text);
  }

  void AppendAttachmentLine(std::string_view type, const std::string& name, size_t size,
                            Pieces& text) {
    std::string line(kAttachment);
    if (!name.empty()) line += OneLine(name) + " ";
    // A type from inside winmail.dat is the sender's bytes, line breaks and all.
    line += "(" + OneLine(charsets.ToUtf8(type)) + ", " + std::to_string(size) + " bytes)";
    Add(text, std::move(line));
  }

  // The attachment's words, read at once or by a confined child, to follow
  // its line.
  void AppendWords(std::string bytes, const std::string& type, std::string_view charset,
                   const std::string& name, Pieces& text) {
    std::future<std::string> words =
        attachmentText->Text(std::move(bytes), Lower(type), charset, name, charsets);
    text.emplace_back();
    pending->push_back({text.size() - 1, std::move(words)});
  }

  // The line, then the attachment's words.
  void AppendAttachment(GMimePart* part, Pieces& text) {
    GMimeObject* object = GMIME_OBJECT(part);
    std::string name = AttachmentName(object);
    if (!attachmentText) {
      AppendAttachmentLine(object, name, ContentSize(part), text);
      return;
    }
    std::string bytes = Content(part);
    AppendAttachmentLine(object, name, bytes.size(), text);
    const char* charset = g_mime_object_get_content_type_parameter(object, "charset");
    AppendWords(std::move(bytes), MimeType(object), charset == nullptr ? "" : charset, name, text);
  }

  // Outlook's winmail.dat: declared so, or named so by mailers that lost
  // the type on the way.
  bool IsTnefPart(GMimeObject* part) {
    return TypeIs(part, "application", "ms-tnef") || TypeIs(part, "application", "vnd.ms-tnef") ||
           Lower(AttachmentName(part)) == "winmail.dat";
  }

  // The TNEF part's line, then what it holds as parts of the mail: its
  // body where the mail has none, each file's line and words, an attached
  // message's subject, body and files; a fault gives its reason after what
  // was read before it.
  void AppendTnef(GMimePart* part, Pieces& text) {
    GMimeObject* object = GMIME_OBJECT(part);
    std::string bytes = Content(part);
    AppendAttachmentLine(object, AttachmentName(object), bytes.size(), text);
    TnefMessage message = ReadTnef(bytes);
    bytes = {};
    AppendTnefMessage(message, !bodySeen, text);
  }

  std::string TnefUtf8(const TnefText& value, const std::string& charset) {
    return value.utf8 ? value.bytes : charsets.ToUtf8(value.bytes, charset);
  }

  void AppendTnefMessage(TnefMessage& message, bool withBody, Pieces& text) {
    std::string charset = CodepageCharset(message.codepage);
    if (withBody && HasWords(message.body.bytes)) {
      Add(text, TnefUtf8(message.body, charset));
    } else if (withBody && HasWords(message.html.bytes)) {
      Add(text, HtmlToText(TnefUtf8(message.html, charset)));
    } else if (withBody && HasWords(message.rtf) && attachmentText) {
      // RTF is read where documents are, by the confined child.
      AppendWords(std::move(message.rtf), "text/rtf", {}, {}, text);
    }
    for (TnefAttachment& attachment : message.attachments) {
      std::string name = TnefUtf8(attachment.name, charset);
      if (attachment.message) {
        AppendAttachmentLine("message/rfc822", name, attachment.data.size(), text);
        TnefMessage& inner = *attachment.message;
        std::string subject = TnefUtf8(inner.subject, CodepageCharset(inner.codepage));
        if (!subject.empty()) Add(text, "Subject: " + OneLine(subject) + "\n");
        AppendTnefMessage(inner, true, text);
        continue;
      }
      std::string type =
          attachment.mimeType.empty() ? "application/octet-stream" : attachment.mimeType;
      AppendAttachmentLine(type, name, attachment.data.size(), text);
      if (attachmentText) AppendWords(std::move(attachment.data), type, {}, name, text);
    }
    if (message.problem != TnefProblem::kNone) {
      Add(text, std::string(kTnefFault) + std::string(TnefProblemText(message.problem)) + "]");
    }
  }

  void AddBody(std::string body, Pieces& text) {
    if (HasWords(body)) bodySeen = true;
    Add(text, std::move(body));
  }

  void AppendLeaf(GMimePart* part, Pieces& text) {
    GMimeObject* object = GMIME_OBJECT(part);
    bool attached = g_mime_part_is_attachment(part);
    if (!attached && TypeIs(object, "text", "plain")) {
      AddBody(PartText(part), text);
    } else if (!attached && TypeIs(object, "text", "html")) {
      AddBody(HtmlToText(PartText(part)), text);
    } else if (IsTnefPart(object)) {
      AppendTnef(part, text);
    } else {
      AppendAttachment(part, text);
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

  void AppendMessage(GMimeMessage* message, Pieces& text, int depth) {
    // An attached message's body is its own: a TNEF part in it looks at it
    // alone.
    bool outerBodySeen = std::exchange(bodySeen, false);
    AppendMessageParts(message, text, depth);
    bodySeen = outerBodySeen;
  }

  void AppendMessageParts(GMimeMessage* message, Pieces& text, int depth) {
    std::vector<std::string> header;
    AppendHeader(message, header);
    std::string lines;
    for (const std::string& line : header) lines += line + "\n";
    Add(text, lines + "\n");
    AppendObject(g_mime_message_get_mime_part(message), text, depth + 1);
  }

  // Parses again, on its own, what GMime left unparsed because it lies
  // deeper than its parser goes: a message/rfc822 part's bytes, or the body
  // of a multipart after the header given.
  void AppendReparsed(std::string_view head, std::string body, bool message, Pieces& text,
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
  void AppendFlat(std::string_view bytes, Pieces& text) { Add(text, charsets.ToUtf8(bytes)); }

  // A multipart without parts: GMime's parser stopped at its depth and kept
  // the rest as the prologue, or the boundary never came. Its text is kept.
  void AppendPartless(GMimeMultipart* multipart, Pieces& text, int depth) {
    const char* prologue = g_mime_multipart_get_prologue(multipart);
    const char* boundary = g_mime_multipart_get_boundary(multipart);
    if (prologue == nullptr) return;
    bool parts = boundary != nullptr && strstr(prologue, boundary) != nullptr;
    if (!parts || depth >= kMaxDepth) {
      AppendFlat(prologue, text);
      return;
    }
    const char* type = g_mime_object_get_header(GMIME_OBJECT(multipart), "Content-Type");
    std::string head = std::string("Content-Type:") + (type == nullptr ? "" : type) + "\n\n";
    AppendReparsed(head, prologue, false, text, depth);
  }

  void AppendObject(GMimeObject* object, Pieces& text, int depth) {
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
      AppendAttachmentLine(object, AttachmentName(object), 0, text);
    }
  }

  DecodedMail Decode(std::string_view bytes) {
    DecodedMail mail;
    pending = &mail.pending;
    bodySeen = false;
    if (attachmentText) attachmentText->NewMail();
    BorrowedStream stream(bytes);
    GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    GObjectPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), options));
    if (message) {
      CollectDeclared(message.get());
      AppendHeader(message.get(), mail.header);
      AppendObject(g_mime_message_get_mime_part(message.get()), mail.text, 0);
    } else {
      Add(mail.text, charsets.ToUtf8(bytes));
    }
    // A NUL would end the text by the line rules; what follows it is kept.
    for (std::string& piece : mail.text) std::erase(piece, '\0');
    return mail;
  }
};

bool DecodedMail::Ready() const {
  return std::all_of(pending.begin(), pending.end(), [](const Pending& words) {
    return words.words.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
}

void DecodedMail::Complete() {
  for (Pending& words : pending) text[words.piece] = words.words.get();
  pending.clear();
}

MailDecoder::MailDecoder(const AttachmentTextOptions& attachments)
    : impl_(std::make_unique<Impl>(attachments)) {}

MailDecoder::~MailDecoder() = default;

DecodedMail MailDecoder::Decode(std::string_view bytes) { return impl_->Decode(bytes); }

std::string MailDecoder::ToUtf8(std::string_view bytes) { return impl_->charsets.ToUtf8(bytes); }
