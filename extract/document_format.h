// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>

// What an attachment's text can be read from.
enum class DocumentFormat : std::uint8_t {
  kNone,       // images, archives, programs: no text
  kText,       // plain text in a charset, read like a text body
  kHtml,       // read like an HTML body
  kPdf,        // read in the confined child
  kZip,        // Office Open XML or OpenDocument, read in the confined child
  kRtf,        // read in the confined child
  kProtected,  // an Office document under a password: no text, and that reason
};

// The reason a document under a password gives, whatever its format.
inline constexpr const char* kProtectedReason = "パスワードで保護されています";

// The format of an attachment by its bytes first (many mailers send every
// attachment as application/octet-stream), then by its declared MIME type
// (lower case) and file name. Bytes that look like a document of no kind
// the type names give kNone, never a guess that could mislead a parser.
DocumentFormat DetectFormat(std::string_view bytes, std::string_view type, std::string_view name);

// Formats read in the confined child rather than in mail2ren's own process.
bool NeedsConfinement(DocumentFormat format);
