// SPDX-License-Identifier: MIT
#include "outlook/msg_message.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "outlook/compound_file.h"
#include "outlook/mime_text.h"
#include "outlook/rtf_body.h"
#include "unicode/code_page_charset.h"
#include "unicode/iconv_decode.h"

namespace {

// Rebuilds an Outlook .msg, an OLE compound file, as the text of one mail. MessageOfMsg opens the
// file and hands its root to a MessageWriter, whose Message writes the header fields, then the
// bodies, then the attachments, and is called again by Attachment for a message within the
// message. Properties reads the values of each storage on the way; the code page found for a
// message is handed down to its recipients and attachments. The table of named properties is read
// once from the root and serves all levels. A MsgError at any level ends the whole conversion.
constexpr std::string_view kSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::string_view kPropertyStream = "__properties_version1.0";
// Followed by the property's identifier and its type, four hex digits each: the subject as Unicode
// is "__substg1.0_0037001F".
constexpr std::string_view kValuePrefix = "__substg1.0_";
constexpr std::string_view kRecipientPrefix = "__recip_version1.0_#";
constexpr std::string_view kAttachmentPrefix = "__attach_version1.0_#";
// The property stream's header: the message's own, an attached message's,
// a recipient's or an attachment's.
constexpr size_t kTopHeader = 32;
constexpr size_t kEmbeddedHeader = 24;
constexpr size_t kRowHeader = 8;
// Attached messages within attached messages: real mail has a few levels.
constexpr int kMaxDepth = 16;

// Property identifiers (MS-OXPROPS).
enum : uint16_t {
  kMessageClass = 0x001A,
  kSubject = 0x0037,
  kClientSubmitTime = 0x0039,
  kSentRepresentingName = 0x0042,
  kStartDate = 0x0060,
  kEndDate = 0x0061,
  kSentRepresentingEmail = 0x0065,
  kTransportHeaders = 0x007D,
  kRecipientType = 0x0C15,
  kSenderName = 0x0C1A,
  kSenderEmail = 0x0C1F,
  kDisplayCc = 0x0E03,
  kDisplayTo = 0x0E04,
  kDeliveryTime = 0x0E06,
  kBody = 0x1000,
  kRtfCompressed = 0x1009,
  kHtml = 0x1013,
  kInternetMessageId = 0x1035,
  kReferences = 0x1039,
  kInReplyTo = 0x1042,
  kDisplayName = 0x3001,
  kAddressType = 0x3002,
  kEmailAddress = 0x3003,
  kCreationTime = 0x3007,
  kAttachData = 0x3701,
  kAttachFilename = 0x3704,
  kAttachMethod = 0x3705,
  kAttachLongFilename = 0x3707,
  kAttachMimeTag = 0x370E,
  kAttachContentId = 0x3712,
  kSmtpAddress = 0x39FE,
  kInternetCodePage = 0x3FDE,
  kMessageLocale = 0x3FF1,
  kMessageCodePage = 0x3FFD,
  kSenderSmtpAddress = 0x5D01,
  kSentRepresentingSmtpAddress = 0x5D02,
  kRecipientDisplayName = 0x5FF6,
};

// The value of kAttachMethod that marks an attachment as a message of its own, kept in a storage
// rather than a stream.
constexpr int kAttachEmbeddedMessage = 5;

// The charset HTML bodies are kept in: the mail's own, not the system's.
std::string InternetCharset(int codePage) {
  // Used for the HTML body alone; string properties go through CodePageCharset directly.
  switch (codePage) {
    case 50220:
    case 50221:
    case 50222:
      return "ISO-2022-JP";
    case 51932:
      return "EUC-JP";
    default:
      return CodePageCharset(codePage);
  }
}

// The ANSI code page of a Windows locale, for messages that name no code
// page but their locale.
int LocaleCodePage(int64_t locale) {
  // The low ten bits are the language, the rest the country: 0x0411 gives 0x11, Japanese, and so
  // 932.
  switch (locale & 0x3FF) {
    case 0x11:
      return 932;  // Japanese
    case 0x12:
      return 949;  // Korean
    case 0x04:
      // Chinese alone needs the whole locale: Taiwan, Hong Kong and Macao write traditional
      // characters, the others get the simplified code page.
      return (locale == 0x0404 || locale == 0x0C04 || locale == 0x1404) ? 950 : 936;
    case 0x19:  // Russian
    case 0x22:  // Ukrainian
    case 0x02:
      return 1251;  // Bulgarian
    case 0x05:      // Czech
    case 0x15:      // Polish
    case 0x0E:
      return 1250;  // Hungarian
    case 0x08:
      return 1253;  // Greek
    case 0x1F:
      return 1254;  // Turkish
    case 0x0D:
      return 1255;  // Hebrew
    case 0x01:
      return 1256;  // Arabic
    default:
      // Zero tells the caller to keep the code page it already has.
      return 0;
  }
}

std::string ToUtf8(std::string_view bytes, const std::string& charset) {
  // When the charset gives no text, the bytes are read as CP1252, so that a wrong code page
  // garbles a value rather than losing it.
  if (auto text = DecodeToUtf8(bytes, charset.c_str(), false)) return *text;
  return *DecodeToUtf8(bytes, "CP1252", false);
}

std::string Hex4(unsigned value) {
  // Stream names spell their numbers in upper case and at full width: 0x37 must come out as "0037"
  // or the stream is not found.
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

uint64_t Le(const uint8_t* bytes, size_t count) {
  // Put together byte by byte, so neither the alignment of the data nor the byte order of the
  // machine matters; count may be 8 at most.
  uint64_t value = 0;
  for (size_t i = 0; i < count; ++i) value |= uint64_t(bytes[i]) << (8 * i);
  return value;
}

// The properties of one message, recipient or attachment: fixed-size values
// from the property stream, the others from their own streams, whose real
// size is taken whatever the property stream says.
class Properties {
 public:
  // header is the number of bytes before the first entry, which depends on the kind of storage; a
  // wrong one would shift every entry. A storage without the stream simply has no fixed values.
  Properties(const Storage& storage, size_t header, int codePage) : storage_(storage) {
    std::string stream = storage.Stream(std::string(kPropertyStream)).value_or("");
    // An entry has 16 bytes: the tag in the first four, the value in the last eight. After a
    // header of 32, a stream of 64 bytes gives entries at 32 and 48; an incomplete one at the end
    // is left out.
    for (size_t at = header; at + 16 <= stream.size(); at += 16) {
      auto* entry = reinterpret_cast<const uint8_t*>(stream.data() + at);
      uint32_t tag = uint32_t(Le(entry, 4));
      // The low half of the tag is the type, the high half the identifier: 0x3FFD0003 is
      // kMessageCodePage as a 32-bit integer.
      Fixed value{uint16_t(tag & 0xFFFF), {}};
      std::copy(entry + 8, entry + 16, value.bytes.begin());
      // The first entry of an identifier wins, as emplace leaves an existing one alone.
      fixed_.emplace(uint16_t(tag >> 16), value);
    }
    codePage_ = codePage;
    // Integer looks in fixed_, so this must follow the loop. The message's own code page goes
    // first, then the one for the Internet, then its locale; without a usable one the code page
    // handed in stays.
    if (auto page = Integer(kMessageCodePage); page && *page > 0) {
      codePage_ = int(*page);
    } else if (auto internet = Integer(kInternetCodePage); internet && *internet > 0) {
      codePage_ = int(*internet);
    } else if (auto locale = Integer(kMessageLocale)) {
      if (int fromLocale = LocaleCodePage(*locale)) codePage_ = fromLocale;
    }
  }

  int CodePage() const { return codePage_; }

  std::optional<int64_t> Integer(uint16_t id) const {
    auto found = fixed_.find(id);
    if (found == fixed_.end()) return std::nullopt;
    const uint8_t* bytes = found->second.bytes.data();
    // The casts to signed types keep negative numbers: bytes FF FF of type 0x0002 are -1, not
    // 65535. A value of another type counts as absent.
    switch (found->second.type) {
      case 0x0002:
        return int16_t(Le(bytes, 2));
      case 0x0003:
        return int32_t(Le(bytes, 4));
      case 0x000B:
        return Le(bytes, 2) != 0;
      case 0x0014:
        return int64_t(Le(bytes, 8));
      default:
        return std::nullopt;
    }
  }

  // The raw FILETIME; whether it makes a date that can be written is left to MailDate.
  std::optional<uint64_t> Time(uint16_t id) const {
    auto found = fixed_.find(id);
    if (found == fixed_.end() || found->second.type != 0x0040) return std::nullopt;
    return Le(found->second.bytes.data(), 8);
  }

  // A string property in UTF-8: Unicode (UTF-16LE) or 8-bit in the
  // message's code page; it ends at its first NUL.
  std::optional<std::string> String(uint16_t id) const {
    std::string text;
    // The Unicode form is asked for first, as it does not hang on a guessed code page.
    if (auto unicode = Value(id, 0x001F)) {
      // An odd last byte is half a UTF-16 unit and is dropped.
      unicode->resize(unicode->size() & ~size_t(1));
      // Two zero bytes end the string only at an even offset: 41 00 00 01 is "A" and U+0100,
      // though zeros meet in the middle.
      for (size_t i = 0; i + 1 < unicode->size(); i += 2) {
        if ((*unicode)[i] == '\0' && (*unicode)[i + 1] == '\0') {
          unicode->resize(i);
          break;
        }
      }
      text = ToUtf8(*unicode, "UTF-16LE");
    } else if (auto ansi = Value(id, 0x001E)) {
      // Without a NUL, find gives npos, which min turns into the full size.
      ansi->resize(std::min(ansi->find('\0'), ansi->size()));
      text = ToUtf8(*ansi, CodePageCharset(codePage_));
    } else {
      return std::nullopt;
    }
    return text;
  }

  // Bytes as stored, NULs included; a caller that wants text cuts and decodes them itself.
  std::optional<std::string> Binary(uint16_t id) const { return Value(id, 0x0102); }

 private:
  std::optional<std::string> Value(uint16_t id, uint16_t type) const {
    return storage_.Stream(std::string(kValuePrefix) + Hex4(id) + Hex4(type));
  }

  struct Fixed {
    uint16_t type;
    std::array<uint8_t, 8> bytes;
  };
  // Only a reference, as values are read when asked for: the storage must outlive this object.
  const Storage& storage_;
  std::map<uint16_t, Fixed> fixed_;
  int codePage_ = 1252;
};

std::string NonEmpty(const Properties& properties, std::initializer_list<uint16_t> ids) {
  for (uint16_t id : ids) {
    // A property that is there but empty is passed over too, so that a later one can still supply
    // the name.
    if (auto text = properties.String(id); text && !text->empty()) return *text;
  }
  return {};
}

bool IsSmtp(std::string_view address) {
  // The address of an Exchange user is a path that begins with "/"; it is refused even when there
  // is an "@" somewhere in it.
  return address.find('@') != std::string_view::npos && !address.starts_with("/");
}

// An SMTP address: the address itself when it is one, else (an Exchange
// "/O=..." address) the SMTP address properties kept beside it.
std::string SmtpAddress(const Properties& properties, uint16_t address,
                        std::initializer_list<uint16_t> smtp) {
  std::string given = properties.String(address).value_or("");
  if (IsSmtp(given)) return given;
  for (uint16_t id : smtp) {
    std::string other = properties.String(id).value_or("");
    if (IsSmtp(other)) return other;
  }
  // No SMTP address at all: Mailbox then writes the name alone rather than an address nobody could
  // reply to.
  return {};
}

// The children whose names begin with prefix, in the order of their
// numbers.
std::vector<std::string> Rows(const Storage& storage, std::string_view prefix) {
  std::vector<std::string> rows;
  for (std::string& name : storage.Children()) {
    if (name.starts_with(prefix)) rows.push_back(std::move(name));
  }
  // The numbers at the ends of the names are hex digits of one width, so sorting them as text is
  // sorting them by number.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// One MIME part: its header lines (each ended by CR LF) and its body.
struct Part {
  // Without the blank line that ends a header section: whoever puts the part into a message or
  // multipart writes it.
  std::string headers;
  std::string body;
};

// FNV-1a in 32 bits, where the wrap of the product is intended. Passing the last result as hash
// carries on over several strings.
uint32_t Fnv(std::string_view bytes, uint32_t hash = 2166136261u) {
  for (char c : bytes) hash = (hash ^ uint8_t(c)) * 16777619u;
  return hash;
}

// A multipart of parts, with a boundary that none of them holds.
Part Multipart(std::string_view subtype, const std::vector<Part>& parts) {
  // Made from the content rather than at random, so the same parts give the same boundary each
  // time.
  uint32_t hash = 2166136261u;
  for (const Part& part : parts) hash = Fnv(part.body, Fnv(part.headers, hash));
  std::string boundary;
  // The hash alone proves nothing, so each candidate is searched for in all parts, and "_0"
  // becomes "_1" and so on until one is found in none. This also keeps the boundary apart from
  // that of a multipart nested in a part.
  for (uint32_t salt = 0;; ++salt) {
    char text[48];
    std::snprintf(text, sizeof text, "=_msg_%08x_%u", hash, salt);
    boundary = text;
    bool clash = std::any_of(parts.begin(), parts.end(), [&](const Part& part) {
      return part.body.find(boundary) != std::string::npos ||
             part.headers.find(boundary) != std::string::npos;
    });
    if (!clash) break;
  }
  Part multipart;
  multipart.headers =
      "Content-Type: multipart/" + std::string(subtype) + "; boundary=\"" + boundary + "\"\r\n";
  // One buffer, each part copied once: an attachment may be large.
  size_t size = boundary.size() + 8;
  for (const Part& part : parts) {
    // Besides its own bytes and the boundary, a part takes at most eight: "--" and three line
    // ends.
    size += part.headers.size() + part.body.size() + boundary.size() + 10;
  }
  multipart.body.reserve(size);
  for (const Part& part : parts) {
    multipart.body.append("--").append(boundary).append("\r\n").append(part.headers);
    multipart.body.append("\r\n").append(part.body);
    // A delimiter counts only at the start of a line, so a body without a last line end is given
    // one.
    if (!multipart.body.ends_with("\r\n")) multipart.body += "\r\n";
  }
  multipart.body += "--" + boundary + "--\r\n";
  return multipart;
}

Part TextPart(std::string_view subtype, std::string_view utf8) {
  // The text goes in as raw UTF-8, hence 8bit; CrlfText evens out its line ends and drops NULs.
  return {"Content-Type: text/" + std::string(subtype) +
              "; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n",
          CrlfText(utf8)};
}

// The property sets of named properties (MS-OXPROPS), as the GUID
// stream holds them (the first three fields little-endian).
constexpr std::string_view kAppointmentSet{
    "\x02\x20\x06\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16};
// The length is given because the bytes hold NULs, and a view made from the literal alone would
// end at the first.
constexpr std::string_view kTaskSet{
    "\x03\x20\x06\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16};
constexpr std::string_view kAddressSet{
    "\x04\x20\x06\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16};

// The identifiers a message gives its named properties (an appointment's
// location, a task's due date): the root's __nameid_version1.0 maps each
// (property set, number) to 0x8000 and up, for attached messages too.
class NamedProperties {
 public:
  explicit NamedProperties(const Storage& root) {
    auto folder = root.Folder("__nameid_version1.0");
    // A file without the table leaves both strings empty, and Id then finds nothing.
    if (!folder) return;
    sets_ = folder->Stream(std::string(kValuePrefix) + "00020102").value_or("");
    entries_ = folder->Stream(std::string(kValuePrefix) + "00030102").value_or("");
  }

  std::optional<uint16_t> Id(std::string_view set, uint32_t number) const {
    // An entry has eight bytes: the number, then two bytes with the kind in bit 0 and the set
    // above it, then two with the property's index. 0x8208 with 0x0006 and 5 is set 3, the first
    // GUID of the stream, and gives 0x8005.
    for (size_t at = 0; at + 8 <= entries_.size(); at += 8) {
      auto* entry = reinterpret_cast<const uint8_t*>(entries_.data() + at);
      uint32_t kindAndSet = uint32_t(Le(entry + 4, 2));
      // With bit 0 set the property is named by a string, and the first four bytes are no number
      // to compare.
      if (Le(entry, 4) != number || (kindAndSet & 1) != 0) continue;
      // Sets 1 and 2 are PS_MAPI and PS_PUBLIC_STRINGS, the others are
      // entries of the GUID stream from 3 on.
      size_t index = kindAndSet >> 1;
      // Checks the range before substr, as the index comes from the file and may point past the
      // GUID stream.
      if (index < 3 || (index - 3) * 16 + 16 > sets_.size()) continue;
      if (std::string_view(sets_).substr((index - 3) * 16, 16) != set) continue;
      return uint16_t(0x8000 + Le(entry + 6, 2));
    }
    return std::nullopt;
  }

 private:
  std::string sets_;
  std::string entries_;
};

// What other items than mail say, field by field: appointments (location,
// start, end), tasks (start, due), contacts (names, company, phones,
// addresses, e-mail), notes (their text alone).
std::string ItemFields(const Properties& properties, const NamedProperties& named,
                       std::string_view itemClass) {
  std::string text;
  // A missing value leaves no line, so an item without any of these fields gives an empty text.
  auto line = [&](std::string_view label, const std::string& value) {
    if (!value.empty()) text += std::string(label) + ": " + value + "\r\n";
  };
  auto time = [&](std::optional<uint16_t> id) {
    auto value = id ? properties.Time(*id) : std::nullopt;
    return value ? MailDate(*value) : std::string();
  };
  auto text_of = [&](std::optional<uint16_t> id) {
    return id ? properties.String(*id).value_or("") : std::string();
  };
  if (itemClass.starts_with("IPM.Appointment")) {
    line("Location", text_of(named.Id(kAppointmentSet, 0x8208)));
    std::string start = time(named.Id(kAppointmentSet, 0x820D));
    std::string end = time(named.Id(kAppointmentSet, 0x820E));
    // The named property goes first; the plain start and end dates stand in when it is missing or
    // makes no date.
    line("Start", start.empty() ? time(kStartDate) : start);
    line("End", end.empty() ? time(kEndDate) : end);
  } else if (itemClass.starts_with("IPM.Task")) {
    std::string start = time(named.Id(kTaskSet, 0x8104));
    line("Start", start.empty() ? time(kStartDate) : start);
    line("Due", time(named.Id(kTaskSet, 0x8105)));
  } else if (itemClass.starts_with("IPM.Contact")) {
    static constexpr std::pair<const char*, uint16_t> kContact[] = {
        {"Name", kDisplayName},   {"Company", 0x3A16},        {"Department", 0x3A18},
        {"Title", 0x3A17},        {"Business phone", 0x3A08}, {"Home phone", 0x3A09},
        {"Mobile phone", 0x3A1C}, {"Business fax", 0x3A24},   {"Address", 0x3A15},
        {"Street", 0x3A29},       {"City", 0x3A27},           {"Postal code", 0x3A2A},
        {"Country", 0x3A26},      {"Web page", 0x3A51},
    };
    for (const auto& [label, id] : kContact) line(label, properties.String(id).value_or(""));
    std::string work = text_of(named.Id(kAddressSet, 0x801B));
    // Written only when it differs from the "Address" line above, so that the same address does
    // not appear twice.
    if (work != properties.String(0x3A15).value_or("")) line("Work address", work);
    for (uint32_t email : {0x8083u, 0x8093u, 0x80A3u}) {
      line("E-mail", text_of(named.Id(kAddressSet, email)));
    }
  }
  return text;
}

bool IsOtherItem(std::string_view itemClass) {
  for (std::string_view kind : {"IPM.Appointment", "IPM.Contact", "IPM.StickyNote", "IPM.Task"}) {
    // By prefix, so that a form derived from a kind ("IPM.Contact.Custom") counts as that kind.
    // "IPM.TaskRequest" begins with "IPM.Task" as well, but is handled as mail.
    if (itemClass.starts_with(kind) && !itemClass.starts_with("IPM.TaskRequest")) return true;
  }
  return false;
}

// The header fields the message kept from its transport, without those
// of its MIME structure, which the rebuilt message has its own of.
std::string TransportHeaders(std::string_view kept) {
  // Evens out the line ends first, as all the searches below look for CR LF alone.
  std::string text = CrlfText(kept);
  size_t end = text.find("\r\n\r\n");
  // Cuts at the first blank line; the 2 keeps the line end of the last field.
  if (end != std::string::npos) text.resize(end + 2);
  while (text.starts_with("\r\n")) text.erase(0, 2);
  // Every line must end with CR LF for the search in the loop: npos plus 2 would be a position
  // near the start.
  if (!text.empty() && !text.ends_with("\r\n")) text += "\r\n";
  std::string out;
  // True at the start, so that a folded line before any field is dropped.
  bool dropping = true;
  for (size_t at = 0; at < text.size();) {
    size_t next = text.find("\r\n", at) + 2;
    std::string_view line(text.data() + at, next - at);
    at = next;
    // A folded line shares the fate of its field: of "Content-Type: multipart/mixed;" and a next
    // line with the boundary, both go.
    if (line[0] == ' ' || line[0] == '\t') {
      if (!dropping) out += line;
      continue;
    }
    // A line that is no field ("Microsoft Mail Internet Headers Version
    // 2.0" before the fields) would end the header section for a reader.
    size_t colon = line.find(':');
    bool field =
        colon != std::string_view::npos && colon > 0 &&
        std::all_of(line.begin(), line.begin() + colon, [](char c) { return c > ' ' && c < 127; });
    std::string name(line.substr(0, field ? colon : 0));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // Names are compared in lower case, as their case means nothing in a mail.
    dropping = !field || name == "mime-version" || name.starts_with("content-");
    if (!dropping) out += line;
  }
  return out;
}

class MessageWriter {
 public:
  explicit MessageWriter(const Storage& root) : named_(root) {}

  // header is the size of the property stream's header, which differs between the file's own
  // message and an attached one; codePage is what holds when the message names none.
  std::string Message(const Storage& storage, size_t header, int depth, int codePage) {
    // The file's own message is at depth 0, so 16 levels of attached messages pass and the 17th
    // fails the file. This bounds the recursion through Attachment.
    if (depth > kMaxDepth) throw MsgError("attached messages nested too deeply");
    Properties properties(storage, header, codePage);
    std::string itemClass = properties.String(kMessageClass).value_or("IPM.Note");

    std::string head;
    // Kept headers without a colon hold no field. When TransportHeaders leaves nothing of them
    // either, the fields are built from the properties below.
    if (auto kept = properties.String(kTransportHeaders);
        kept && kept->find(':') != std::string::npos) {
      head = TransportHeaders(*kept);
    }
    if (head.empty()) head = BuiltHeaders(storage, properties);

    std::vector<Part> bodies = Bodies(properties, itemClass);
    // A single body needs no multipart around it; Bodies gives at least one, so bodies[0] exists.
    Part body = bodies.size() == 1 ? std::move(bodies[0]) : Multipart("alternative", bodies);
    std::vector<Part> attachments;
    for (const std::string& row : Rows(storage, kAttachmentPrefix)) {
      // A stream that happens to have an attachment's name is no folder and is skipped.
      if (auto folder = storage.Folder(row)) {
        attachments.push_back(Attachment(*folder, depth, properties.CodePage()));
      }
    }
    if (!attachments.empty()) {
      // The body goes first, since the order of parts in a mixed multipart is the order they are
      // shown in.
      attachments.insert(attachments.begin(), std::move(body));
      body = Multipart("mixed", attachments);
    }
    std::string message;
    message.reserve(head.size() + body.headers.size() + body.body.size() + 24);
    // Written here once for both kinds of head: TransportHeaders drops the field and BuiltHeaders
    // does not write it. The last CR LF is the blank line before the body.
    message.append(head).append("MIME-Version: 1.0\r\n").append(body.headers).append("\r\n");
    message.append(body.body);
    return message;
  }

 private:
  std::string BuiltHeaders(const Storage& storage, const Properties& properties) {
    std::string head;
    auto field = [&](std::string_view name, const std::string& value) {
      if (!value.empty()) head += std::string(name) + ": " + value + "\r\n";
    };
    std::string senderName = NonEmpty(properties, {kSenderName, kSentRepresentingName});
    std::string senderAddress =
        SmtpAddress(properties, kSenderEmail,
                    {kSenderSmtpAddress, kSentRepresentingSmtpAddress, kSentRepresentingEmail});
    field("From", Mailbox(senderName, senderAddress));
    // The first time that gives a date is taken: a submit time before 1970 makes MailDate return
    // nothing, and the delivery time is tried next.
    for (uint16_t id : {kClientSubmitTime, kDeliveryTime, kCreationTime}) {
      if (auto time = properties.Time(id)) {
        std::string date = MailDate(*time);
        if (!date.empty()) {
          field("Date", date);
          break;
        }
      }
    }
    // An empty subject is a subject still.
    if (auto subject = properties.String(kSubject))
      head += "Subject: " + HeaderText(*subject) + "\r\n";

    std::vector<std::string> to, cc;
    for (const std::string& row : Rows(storage, kRecipientPrefix)) {
      auto folder = storage.Folder(row);
      if (!folder) continue;
      // A recipient's 8-bit strings are in the code page of the message unless it names its own.
      Properties recipient(*folder, kRowHeader, properties.CodePage());
      std::string name = NonEmpty(recipient, {kDisplayName, kRecipientDisplayName});
      std::string address = SmtpAddress(recipient, kEmailAddress, {kSmtpAddress});
      std::string mailbox = Mailbox(name, address);
      if (mailbox.empty()) continue;
      // A recipient without a type counts as "To". Types other than 1 and 2, such as blind copies,
      // are written in neither field.
      int64_t type = recipient.Integer(kRecipientType).value_or(1);
      if (type == 1) to.push_back(mailbox);
      if (type == 2) cc.push_back(mailbox);
    }
    auto list = [](const std::vector<std::string>& mailboxes) {
      std::string joined;
      for (const std::string& mailbox : mailboxes)
        joined += (joined.empty() ? "" : ",\r\n ") + mailbox;
      return joined;
    };
    // Without a recipient table, the names Outlook showed.
    field("To", to.empty() ? HeaderText(properties.String(kDisplayTo).value_or("")) : list(to));
    field("Cc", cc.empty() ? HeaderText(properties.String(kDisplayCc).value_or("")) : list(cc));
    field("Message-ID", properties.String(kInternetMessageId).value_or(""));
    field("In-Reply-To", properties.String(kInReplyTo).value_or(""));
    field("References", properties.String(kReferences).value_or(""));
    return head;
  }

  std::vector<Part> Bodies(const Properties& properties, std::string_view itemClass) {
    std::optional<std::string> text = properties.String(kBody);
    std::optional<std::string> html;
    // HTML kept as bytes goes before HTML kept as a string property. Its charset is that of the
    // Internet code page, or else of the message's.
    if (auto bytes = properties.Binary(kHtml)) {
      html = ToUtf8(
          bytes->substr(0, std::min(bytes->find('\0'), bytes->size())),
          InternetCharset(properties.Integer(kInternetCodePage).value_or(properties.CodePage())));
    } else {
      html = properties.String(kHtml);
    }
    // The RTF is opened only when one of the two bodies is missing, so a broken one, which throws,
    // does no harm to a message that has both.
    if (!text || !html) {
      if (auto compressed = properties.Binary(kRtfCompressed)) {
        std::string rtf = DecompressRtf(*compressed);
        // HTML wrapped in the RTF is used only when there was none. The RTF's own text serves only
        // when it wraps no HTML and there is no plain text.
        if (auto wrapped = HtmlInRtf(rtf)) {
          if (!html) html = std::move(*wrapped);
        } else if (!text) {
          text = TextOfRtf(rtf);
        }
      }
    }
    if (IsOtherItem(itemClass)) {
      std::string fields = ItemFields(properties, named_, itemClass);
      // The fields come before the item's text, with an empty line between when both exist. text
      // is set in any case, so such an item always has a plain part.
      text = fields + (fields.empty() || !text ? "" : "\r\n") + text.value_or("");
    }
    std::vector<Part> parts;
    // Plain before HTML: in an alternative the last part is the richest, the one a reader prefers.
    if (text) parts.push_back(TextPart("plain", *text));
    if (html) parts.push_back(TextPart("html", *html));
    // Message counts on at least one part, so a message without any body gets an empty one.
    if (parts.empty()) parts.push_back(TextPart("plain", ""));
    return parts;
  }

  Part Attachment(const Storage& storage, int depth, int codePage) {
    Properties properties(storage, kRowHeader, codePage);
    std::string name = NonEmpty(properties, {kAttachLongFilename, kAttachFilename, kDisplayName});
    // A missing method counts as 1, a plain attachment by value.
    int64_t method = properties.Integer(kAttachMethod).value_or(1);
    std::string data = std::string(kValuePrefix) + Hex4(kAttachData) + "000D";
    // An object is kept as a storage under the name the data stream would have, with the type
    // 000D: "__substg1.0_3701000D". Where that is only a stream or absent, the attachment is
    // handled as bytes.
    if (auto object = storage.Folder(data)) {
      // A property stream inside shows that the object is a message even when the method says
      // otherwise.
      if (method == kAttachEmbeddedMessage || !Rows(*object, kPropertyStream).empty()) {
        Part part;
        part.headers = "Content-Type: message/rfc822\r\nContent-Disposition: attachment";
        if (!name.empty()) part.headers += "; " + Parameter("filename", name);
        part.headers += "\r\n";
        // One level deeper, with the shorter header of an attached message. No base64 here: a
        // reader must be able to parse the part as a mail.
        part.body = Message(*object, kEmbeddedHeader, depth + 1, codePage);
        return part;
      }
    }
    std::string type = properties.String(kAttachMimeTag).value_or("");
    // A multipart or message type would have the reader look for parts in
    // what is the attachment's bytes.
    std::string lower = type;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // A type with a space, quote, semicolon or line end would spoil the header line or add
    // parameters: "text/plain; charset=x" becomes application/octet-stream.
    if (type.find('/') == std::string::npos ||
        type.find_first_of(" \t\r\n;\"") != std::string::npos || lower.starts_with("multipart/") ||
        lower.starts_with("message/")) {
      type = "application/octet-stream";
    }
    Part part;
    part.headers = "Content-Type: " + type;
    if (!name.empty()) part.headers += "; " + Parameter("name", name);
    part.headers += "\r\nContent-Disposition: attachment";
    if (!name.empty()) part.headers += "; " + Parameter("filename", name);
    part.headers += "\r\nContent-Transfer-Encoding: base64\r\n";
    std::string id = properties.String(kAttachContentId).value_or("");
    // Angle brackets or line ends inside would break the field, so such an identifier is left out.
    if (!id.empty() && id.find_first_of("\r\n<>") == std::string::npos) {
      part.headers += "Content-ID: <" + id + ">\r\n";
    }
    // Without a data stream, as for an object that is no message, the body is empty, but name and
    // type still show that something was attached.
    part.body = Base64Lines(properties.Binary(kAttachData).value_or(""));
    return part;
  }

  NamedProperties named_;
};

}  // namespace

// Looks at the first bytes only; whether the rest can be read shows in Storage::Open.
bool IsCompoundFile(std::string_view bytes) { return bytes.starts_with(kSignature); }

// Gives nullopt for what is no .msg, so that the caller can take the bytes as something else, and
// throws MsgError for a compound file that cannot be read. bytes must stay in place till this
// returns.
std::optional<std::string> MessageOfMsg(std::string_view bytes) {
  if (!IsCompoundFile(bytes)) return std::nullopt;
  Storage root = Storage::Open(bytes);
  bool message = false;
  for (const std::string& name : root.Children()) {
    // Other programs' documents are compound files too; only one with message properties at its
    // root is taken for a message.
    if (name == kPropertyStream || name.starts_with(kValuePrefix)) message = true;
  }
  if (!message) return std::nullopt;
  // 1252 is the code page for a message that names neither a code page nor a known locale.
  return MessageWriter(root).Message(root, kTopHeader, 0, 1252);
}
