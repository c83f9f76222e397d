// SPDX-License-Identifier: MIT
#include "extract/document_format.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

namespace {

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         strncasecmp(text.data() + text.size() - suffix.size(), suffix.data(), suffix.size()) == 0;
}

bool HasExtension(std::string_view name, std::initializer_list<std::string_view> extensions) {
  return std::any_of(extensions.begin(), extensions.end(), [name](std::string_view extension) {
    return EndsWithNoCase(name, extension);
  });
}

// Writers differ in the case of "[Content_Types].xml": each "].xml" (found
// as fast as any exact text) is looked at without case.
bool NamesContentTypes(std::string_view bytes) {
  constexpr std::string_view kName = "[content_types].xml";
  constexpr size_t kBefore = kName.size() - 5;
  for (size_t at = bytes.find("].xml", kBefore); at != std::string_view::npos;
       at = bytes.find("].xml", at + 1)) {
    std::string_view name = bytes.substr(at - kBefore, kName.size());
    if (std::equal(name.begin(), name.end(), kName.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
      return true;
    }
  }
  return false;
}

// PDF readers accept the header anywhere in the first kilobyte.
bool LooksLikePdf(std::string_view bytes) {
  return bytes.substr(0, 1024).find("%PDF-") != std::string_view::npos;
}

// A zip holding an Office document names [Content_Types].xml in its
// directory; an OpenDocument starts with the stored entry "mimetype", or,
// when its writer put that elsewhere, has a manifest. The names are stored
// uncompressed, so no zip reading is needed to see them.
bool LooksLikeOfficeZip(std::string_view bytes) {
  if (!bytes.starts_with(std::string_view("PK\x03\x04", 4))) return false;
  constexpr size_t kNameAt = 30;
  if (bytes.size() > kNameAt &&
      bytes.substr(kNameAt).starts_with("mimetypeapplication/vnd.oasis.opendocument."))
    return true;
  return NamesContentTypes(bytes) || bytes.find("META-INF/manifest.xml") != std::string_view::npos;
}

// Office documents with a password are kept in an OLE compound file whose
// directory names the stream "EncryptedPackage" (in UTF-16).
bool LooksLikeProtectedOffice(std::string_view bytes) {
  constexpr std::string_view kOle("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  constexpr std::string_view kStream("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
  return bytes.starts_with(kOle) && bytes.find(kStream) != std::string_view::npos;
}

bool LooksLikeRtf(std::string_view bytes) {
  size_t start = bytes.find_first_not_of(" \t\r\n");
  return start != std::string_view::npos && bytes.substr(start).starts_with("{\\rtf");
}

bool IsHtml(std::string_view type, std::string_view name) {
  if (type == "text/html" || type == "application/xhtml+xml") return true;
  return (type.empty() || type == "application/octet-stream") &&
         HasExtension(name, {".html", ".htm", ".xhtml"});
}

bool IsText(std::string_view type, std::string_view name) {
  if (type.starts_with("text/") && type != "text/rtf") return true;
  return (type.empty() || type == "application/octet-stream") &&
         HasExtension(name, {".txt", ".text", ".csv", ".tsv", ".log", ".md"});
}

}  // namespace

DocumentFormat DetectFormat(std::string_view bytes, std::string_view type, std::string_view name) {
  if (LooksLikePdf(bytes)) return DocumentFormat::kPdf;
  if (LooksLikeOfficeZip(bytes)) return DocumentFormat::kZip;
  if (LooksLikeRtf(bytes)) return DocumentFormat::kRtf;
  if (LooksLikeProtectedOffice(bytes)) return DocumentFormat::kProtected;
  // Binary bytes declared as text are still only listed.
  if (bytes.find('\0') != std::string_view::npos) return DocumentFormat::kNone;
  if (IsHtml(type, name)) return DocumentFormat::kHtml;
  if (IsText(type, name)) return DocumentFormat::kText;
  return DocumentFormat::kNone;
}

bool NeedsConfinement(DocumentFormat format) {
  return format == DocumentFormat::kPdf || format == DocumentFormat::kZip ||
         format == DocumentFormat::kRtf;
}
