// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RtfColor {
  int red = 0;
  int green = 0;
  int blue = 0;
};

// The character format of a run of text.
struct RtfFormat {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int halfPoints = 24;
  std::optional<RtfColor> color;  // none: the reader's default
};

// What an RTF document holds, as the reader meets it.
class RtfSink {
 public:
  virtual ~RtfSink() = default;
  // Text in UTF-8: tabs as "\t", a line break within the paragraph as
  // U+2028; never an LF.
  virtual void Text(std::string_view utf8, const RtfFormat& format) = 0;
  // A new paragraph begins.
  virtual void Paragraph() = 0;
};

// Reads an RTF document into sink: paragraphs and line breaks, bold,
// italic, underline, font size, colours, font character sets (Shift-JIS for
// \fcharset128 and \ansicpg932), \uN with \ucN; other destinations are
// skipped; a "}" too many, which closes the document before its last "}",
// is passed over. Returns false, with what was read so far given, when the
// bytes do not start with "{\rtf", a group is left open, groups nest too
// deeply or an escape is cut off.
bool ReadRtf(std::string_view bytes, RtfSink& sink);

// The iconv names of the code pages the font character sets of RTF name,
// for a reader that must load its converters before it is confined.
std::vector<std::string> RtfCharsets();
