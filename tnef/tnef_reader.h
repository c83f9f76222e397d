// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Text as a TNEF stream holds it: Unicode properties already as UTF-8,
// 8-bit ones as their bytes, in the message's code page.
struct TnefText {
  std::string bytes;
  bool utf8 = false;
  bool empty() const { return bytes.empty(); }
};

// Why a stream was not read whole; what came before the fault is kept.
enum class TnefProblem {
  kNone,
  kNotTnef,      // no TNEF signature
  kTruncated,    // an attribute runs past the end, or the stream stops inside one
  kBadProperty,  // a MAPI property's length or count runs past its attribute
  kTooDeep,      // attached messages nested past the limit
  kTooMany,      // more attachments than the limit
  kRtfTooLarge,  // compressed RTF that unpacks past the limit: cut there
  kBadRtf,       // compressed RTF whose header or data is broken
};

// The reason in the words of the mail's reader.
std::string_view TnefProblemText(TnefProblem problem);

struct TnefMessage;

struct TnefAttachment {
  TnefText name;         // the long file name, else the title, else the short name
  std::string mimeType;  // as the sender declared it; empty when not
  std::string data;      // the file's bytes
  // An attached message (an embedded TNEF stream); its bytes are in data.
  std::unique_ptr<TnefMessage> message;
};

struct TnefMessage {
  TnefText subject;
  TnefText body;    // plain text
  TnefText html;    // HTML as sent, in the code page unless utf8
  std::string rtf;  // RTF, decompressed
  std::vector<TnefAttachment> attachments;
  // The code page of 8-bit text: the message's own, else the stream's OEM
  // code page; 0 when neither is given.
  uint32_t codepage = 0;
  TnefProblem problem = TnefProblem::kNone;
};

struct TnefLimits {
  int depth = 8;                       // attached messages within attached messages
  size_t attachments = 4096;           // per message, nested ones included
  size_t rtfBytes = size_t{64} << 20;  // decompressed RTF per message
};

// Whether bytes begin with the TNEF signature.
bool IsTnef(std::string_view bytes);

// Reads a TNEF stream (winmail.dat). Never fails: a broken stream gives what
// was read before the fault, and the fault. Time and memory grow with the
// input alone (decompressed RTF at most limits.rtfBytes).
TnefMessage ReadTnef(std::string_view bytes, const TnefLimits& limits = {});

// The iconv name of a Windows code page: CP932 for the Japanese ones that
// mailers label ISO-2022-JP or EUC-JP; empty for 0.
std::string CodepageCharset(uint32_t codepage);
