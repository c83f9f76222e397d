// SPDX-License-Identifier: MIT
// The Transport Neutral Encapsulation Format as Microsoft documents it
// (MS-OXTNEF): a signature, a key, then attributes, each a level, an id, a
// length, the data and a checksum. Message attributes and attachment
// attributes; two of them (attMsgProps, attAttachment) hold MAPI properties.
#include "tnef/tnef_reader.h"

#include "tnef/lzfu.h"
#include "unicode/code_page_charset.h"

namespace {

constexpr uint32_t kSignature = 0x223E9F78;
constexpr int kLevelMessage = 1;
constexpr int kLevelAttachment = 2;

// Attribute ids, the low word only: the high word (the attribute's type)
// says nothing a reader needs here.
enum Attribute : uint16_t {
  kSubject = 0x8004,
  kBody = 0x800C,
  kAttachData = 0x800F,
  kAttachTitle = 0x8010,
  kAttachRendData = 0x9002,
  kMsgProps = 0x9003,
  kAttachment = 0x9005,
  kOemCodepage = 0x9007,
};

// MAPI property types and the properties read.
enum PropertyType : uint16_t {
  kShort = 0x0002,
  kLong = 0x0003,
  kFloat = 0x0004,
  kDouble = 0x0005,
  kCurrency = 0x0006,
  kAppTime = 0x0007,
  kError = 0x000A,
  kBoolean = 0x000B,
  kObject = 0x000D,
  kInt64 = 0x0014,
  kString8 = 0x001E,
  kUnicode = 0x001F,
  kSysTime = 0x0040,
  kClsid = 0x0048,
  kBinary = 0x0102,
  kMultiple = 0x1000,
};

enum Property : uint16_t {
  kPrSubject = 0x0037,
  kPrBody = 0x1000,
  kPrRtfCompressed = 0x1009,
  kPrBodyHtml = 0x1013,
  kPrDisplayName = 0x3001,
  kPrAttachData = 0x3701,
  kPrAttachFilename = 0x3704,
  kPrAttachLongFilename = 0x3707,
  kPrAttachMimeTag = 0x370E,
  kPrInternetCpid = 0x3FDE,
  kPrMessageCodepage = 0x3FFD,
};

constexpr size_t kGuid = 16;

// A bounded view of bytes that reads little-endian numbers and never past
// its end.
class Bytes {
 public:
  explicit Bytes(std::string_view bytes) : bytes_(bytes) {}
  size_t Left() const { return bytes_.size() - at_; }
  bool Take(size_t size, std::string_view& out) {
    if (size > Left()) return false;
    out = bytes_.substr(at_, size);
    at_ += size;
    return true;
  }
  bool Skip(size_t size) {
    std::string_view ignored;
    return Take(size, ignored);
  }
  template <class Number>
  bool Read(Number& out) {
    std::string_view raw;
    if (!Take(sizeof(Number), raw)) return false;
    uint64_t value = 0;
    for (size_t i = sizeof(Number); i-- > 0;)
      value = value << 8 | static_cast<unsigned char>(raw[i]);
    out = static_cast<Number>(value);
    return true;
  }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

size_t Padded(size_t size) { return (size + 3) & ~size_t{3}; }

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-16LE to UTF-8, up to the first NUL; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&bytes](size_t i) -> char32_t {
    return static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
  };
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t c = unit(i);
    if (c == 0) break;
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
      char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        AppendUtf8(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00), out);
        i += 2;
        continue;
      }
    }
    if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
    AppendUtf8(c, out);
  }
  return out;
}

// 8-bit text up to its first NUL, which ends C strings.
TnefText Text8(std::string_view bytes) {
  return {std::string(bytes.substr(0, bytes.find('\0'))), false};
}

// One value of a MAPI property, as found in its attribute.
struct Value {
  uint16_t type = 0;
  uint16_t id = 0;
  std::string_view data;
};

// Reads an attribute's MAPI properties, calling take(value) for the first
// value of each. False when a length or count runs past the attribute.
template <class Take>
bool ReadProperties(std::string_view attribute, Take take) {
  Bytes in(attribute);
  uint32_t count = 0;
  if (!in.Read(count)) return false;
  // Every property takes four bytes at least, so a count that lies ends
  // with the bytes, not with the count.
  for (uint32_t n = 0; n < count; ++n) {
    Value value;
    if (!in.Read(value.type) || !in.Read(value.id)) return false;
    if (value.id >= 0x8000) {
      // A named property: its GUID, then an id or a name of its own.
      uint32_t kind = 0;
      if (!in.Skip(kGuid) || !in.Read(kind)) return false;
      uint32_t size = 4;
      if (kind == 1 && !in.Read(size)) return false;
      if (!in.Skip(Padded(size))) return false;
    }
    bool multiple = (value.type & kMultiple) != 0;
    auto base = static_cast<uint16_t>(value.type & ~kMultiple);
    bool variable = base == kString8 || base == kUnicode || base == kBinary || base == kObject;
    uint32_t values = 1;
    if ((multiple || variable) && !in.Read(values)) return false;
    for (uint32_t v = 0; v < values; ++v) {
      std::string_view data;
      if (variable) {
        uint32_t size = 0;
        if (!in.Read(size) || !in.Take(size, data) || !in.Skip(Padded(size) - size)) return false;
      } else {
        size_t size;
        switch (base) {
          case kShort:
          case kLong:
          case kFloat:
          case kError:
          case kBoolean:
            size = 4;
            break;
          case kDouble:
          case kCurrency:
          case kAppTime:
          case kInt64:
          case kSysTime:
            size = 8;
            break;
          case kClsid:
            size = 16;
            break;
          default:
            // A type no one documents: its size is unknown, so nothing after
            // it can be found.
            return false;
        }
        if (!in.Take(size, data)) return false;
      }
      if (v == 0) {
        value.data = data;
        take(value);
      }
    }
  }
  return true;
}

TnefText PropertyText(const Value& value) {
  if ((value.type & ~kMultiple) == kUnicode) return {Utf16ToUtf8(value.data), true};
  return Text8(value.data);
}

uint32_t PropertyNumber(const Value& value) {
  uint32_t number = 0;
  Bytes(value.data).Read(number);
  return number;
}

class Reader {
 public:
  Reader(const TnefLimits& limits, size_t& attachments)
      : limits_(limits), attachments_(attachments) {}

  void Read(std::string_view bytes, int depth, TnefMessage& message) {
    Bytes in(bytes);
    uint32_t signature = 0;
    if (!in.Read(signature) || signature != kSignature) {
      message.problem = TnefProblem::kNotTnef;
      return;
    }
    uint16_t key = 0;
    if (!in.Read(key)) {
      message.problem = TnefProblem::kTruncated;
      return;
    }
    TnefAttachment* current = nullptr;
    // A broken property or RTF leaves the rest readable: the attributes'
    // own lengths keep them apart. The first fault is the one told.
    while (in.Left() > 0) {
      uint8_t level = 0;
      uint32_t id = 0;
      uint32_t length = 0;
      std::string_view data;
      uint16_t checksum = 0;
      if (!in.Read(level) || !in.Read(id) || !in.Read(length) || !in.Take(length, data) ||
          !in.Read(checksum)) {
        Fault(message, TnefProblem::kTruncated);
        break;
      }
      // The checksum is not compared: writers get it wrong where the data is
      // right, and the lengths alone keep the attributes apart.
      auto attribute = static_cast<uint16_t>(id & 0xFFFF);
      if (level == kLevelAttachment) {
        if (current == nullptr || attribute == kAttachRendData) {
          if (attachments_ >= limits_.attachments) {
            Fault(message, TnefProblem::kTooMany);
            break;
          }
          ++attachments_;
          current = &message.attachments.emplace_back();
        }
        Attachment(attribute, data, depth, *current, message);
      } else if (level == kLevelMessage) {
        Message(attribute, data, message);
      }
    }
  }

 private:
  static void Fault(TnefMessage& message, TnefProblem problem) {
    if (message.problem == TnefProblem::kNone) message.problem = problem;
  }

  void Message(uint16_t attribute, std::string_view data, TnefMessage& message) {
    switch (attribute) {
      case kSubject:
        if (message.subject.empty()) message.subject = Text8(data);
        break;
      case kBody:
        if (message.body.empty()) message.body = Text8(data);
        break;
      case kOemCodepage:
        if (message.codepage == 0) message.codepage = PropertyNumber({0, 0, data});
        break;
      case kMsgProps:
        MessageProperties(data, message);
        break;
      default:
        break;
    }
  }

  void MessageProperties(std::string_view data, TnefMessage& message) {
    std::string_view rtf;
    bool whole = ReadProperties(data, [&](const Value& value) {
      switch (value.id) {
        case kPrSubject:
          message.subject = PropertyText(value);
          break;
        case kPrBody:
          message.body = PropertyText(value);
          break;
        case kPrBodyHtml:
          // Often binary: HTML in the charset its own meta tag names.
          message.html = PropertyText(value);
          break;
        case kPrRtfCompressed:
          rtf = value.data;
          break;
        case kPrMessageCodepage:
          message.codepage = PropertyNumber(value);
          break;
        case kPrInternetCpid:
          if (message.codepage == 0) message.codepage = PropertyNumber(value);
          break;
        default:
          break;
      }
    });
    if (!whole) Fault(message, TnefProblem::kBadProperty);
    if (!rtf.empty()) {
      LzfuResult result = DecompressRtf(rtf, limits_.rtfBytes, message.rtf);
      if (result == LzfuResult::kTooLarge) Fault(message, TnefProblem::kRtfTooLarge);
      if (result == LzfuResult::kBroken) Fault(message, TnefProblem::kBadRtf);
    }
  }

  void Attachment(uint16_t attribute, std::string_view data, int depth, TnefAttachment& attachment,
                  TnefMessage& message) {
    switch (attribute) {
      case kAttachTitle:
        if (attachment.name.empty()) attachment.name = Text8(data);
        break;
      case kAttachData:
        attachment.data.assign(data);
        break;
      case kAttachment:
        AttachmentProperties(data, depth, attachment, message);
        break;
      default:
        break;
    }
  }

  void AttachmentProperties(std::string_view data, int depth, TnefAttachment& attachment,
                            TnefMessage& message) {
    TnefText longName, shortName, displayName;
    std::string_view object;
    bool whole = ReadProperties(data, [&](const Value& value) {
      switch (value.id) {
        case kPrAttachLongFilename:
          longName = PropertyText(value);
          break;
        case kPrAttachFilename:
          shortName = PropertyText(value);
          break;
        case kPrDisplayName:
          displayName = PropertyText(value);
          break;
        case kPrAttachMimeTag:
          attachment.mimeType = PropertyText(value).bytes;
          break;
        case kPrAttachData:
          if ((value.type & ~kMultiple) == kObject) {
            object = value.data;
          } else if (attachment.data.empty()) {
            attachment.data.assign(value.data);
          }
          break;
        default:
          break;
      }
    });
    if (!whole) Fault(message, TnefProblem::kBadProperty);
    if (!longName.empty()) {
      attachment.name = std::move(longName);
    } else if (attachment.name.empty()) {
      attachment.name = shortName.empty() ? std::move(displayName) : std::move(shortName);
    }
    // An object begins with its interface's GUID; an attached message's
    // data after it is a TNEF stream of its own.
    if (object.size() >= kGuid) {
      std::string_view inner = object.substr(kGuid);
      if (attachment.data.empty()) attachment.data.assign(inner);
      if (IsTnef(inner)) {
        attachment.message = std::make_unique<TnefMessage>();
        if (depth + 1 > limits_.depth) {
          attachment.message->problem = TnefProblem::kTooDeep;
        } else {
          Read(inner, depth + 1, *attachment.message);
        }
      }
    }
  }

  const TnefLimits& limits_;
  size_t& attachments_;
};

}  // namespace

std::string_view TnefProblemText(TnefProblem problem) {
  switch (problem) {
    case TnefProblem::kNone:
      return {};
    case TnefProblem::kNotTnef:
      return "TNEF ではありません";
    case TnefProblem::kTruncated:
      return "TNEF が途中で切れています";
    case TnefProblem::kBadProperty:
      return "TNEF のプロパティが壊れています";
    case TnefProblem::kTooDeep:
      return "添付されたメッセージの入れ子が深すぎます";
    case TnefProblem::kTooMany:
      return "添付ファイルが多すぎます";
    case TnefProblem::kRtfTooLarge:
      return "RTF の本文が大きすぎます";
    case TnefProblem::kBadRtf:
      return "RTF の本文が壊れています";
  }
  return {};
}

bool IsTnef(std::string_view bytes) {
  uint32_t signature = 0;
  return Bytes(bytes).Read(signature) && signature == kSignature;
}

TnefMessage ReadTnef(std::string_view bytes, const TnefLimits& limits) {
  TnefMessage message;
  size_t attachments = 0;
  Reader(limits, attachments).Read(bytes, 0, message);
  return message;
}

std::string CodepageCharset(uint32_t codepage) {
  return codepage == 0 ? std::string() : CodePageCharset(static_cast<int>(codepage));
}
