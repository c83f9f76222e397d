// SPDX-License-Identifier: MIT
#include "outlook/rtf_body.h"

#include <cctype>
#include <vector>

#include "rtf/rtf_reader.h"
#include "unicode/iconv_decode.h"
#include "unicode/utf8.h"

namespace {

// Bytes of \'hh escapes and plain text wait here until a \uN or the end,
// then go to UTF-8 in the document's code page at once.
class HtmlOut {
 public:
  void Byte(char c) { bytes_ += c; }
  void Character(char32_t code) {
    Flush();
    AppendUtf8(code, utf8_);
  }
  void SetCodePage(int codePage) {
    Flush();
    codePage_ = codePage;
  }
  std::string Take() {
    Flush();
    return std::move(utf8_);
  }

 private:
  void Flush() {
    if (bytes_.empty()) return;
    std::string name = "CP" + std::to_string(codePage_);
    auto text = DecodeToUtf8(bytes_, name.c_str(), false);
    if (!text) text = DecodeToUtf8(bytes_, "CP1252", false);
    utf8_ += *text;
    bytes_.clear();
  }
  std::string bytes_;
  std::string utf8_;
  int codePage_ = 1252;
};

struct Group {
  bool htmlrtf = false;  // RTF that stands in for no HTML
  bool skip = false;     // a destination that is no text
  bool tag = false;      // an \htmltag group: HTML, whatever \htmlrtf says
  int skipAfterUnicode = 1;
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Destinations whose text is no HTML.
bool IsSkipped(std::string_view word) {
  for (std::string_view name :
       {"fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "footer",
        "listtable", "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "themedata",
        "datastore", "latentstyles"}) {
    if (word == name) return true;
  }
  return false;
}

// Groups may nest no deeper than this: a body that does is broken.
constexpr size_t kMaxDepth = 1000;

}  // namespace

std::optional<std::string> HtmlInRtf(std::string_view rtf) {
  // The mark stands in the document's header, before any text.
  size_t mark = rtf.find("\\fromhtml");
  if (mark == std::string_view::npos || mark > 1024) return std::nullopt;
  HtmlOut out;
  std::vector<Group> groups{Group{}};
  bool starred = false;  // the group began with \*
  size_t i = 0;
  int unicodeSkip = 0;  // bytes after \uN still to pass over
  auto visible = [&] {
    const Group& g = groups.back();
    return !g.skip && (g.tag || !g.htmlrtf);
  };
  while (i < rtf.size()) {
    char c = rtf[i];
    if (c == '{') {
      if (groups.size() >= kMaxDepth) break;
      groups.push_back(groups.back());
      starred = false;
      ++i;
      continue;
    }
    if (c == '}') {
      if (groups.size() > 1) groups.pop_back();
      starred = false;
      unicodeSkip = 0;
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c != '\\') {
      if (unicodeSkip > 0) {
        --unicodeSkip;
      } else if (visible()) {
        out.Byte(c);
      }
      ++i;
      continue;
    }
    // A control symbol or word.
    if (i + 1 >= rtf.size()) break;
    char next = rtf[i + 1];
    if (!IsLetter(next)) {
      i += 2;
      if (next == '\'') {
        int high = i < rtf.size() ? HexValue(rtf[i]) : -1;
        int low = i + 1 < rtf.size() ? HexValue(rtf[i + 1]) : -1;
        if (high < 0 || low < 0) continue;
        i += 2;
        if (unicodeSkip > 0) {
          --unicodeSkip;
        } else if (visible()) {
          out.Byte(char(high * 16 + low));
        }
      } else if (next == '*') {
        starred = true;
      } else if (next == '{' || next == '}' || next == '\\') {
        if (visible()) out.Byte(next);
      } else if (next == '~') {
        if (visible()) out.Character(0xA0);
      } else if ((next == '\r' || next == '\n') && visible()) {
        out.Byte('\r'), out.Byte('\n');
      }
      continue;
    }
    size_t start = ++i;
    while (i < rtf.size() && IsLetter(rtf[i])) ++i;
    std::string_view word = rtf.substr(start, i - start);
    bool hasNumber = false;
    long number = 0;
    bool negative = i < rtf.size() && rtf[i] == '-';
    if (negative) ++i;
    while (i < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[i]))) {
      if (number < 100000000) number = number * 10 + (rtf[i] - '0');
      hasNumber = true;
      ++i;
    }
    if (negative) number = -number;
    if (i < rtf.size() && rtf[i] == ' ') ++i;

    Group& group = groups.back();
    if (word == "htmlrtf") {
      group.htmlrtf = !hasNumber || number != 0;
    } else if (word == "htmltag") {
      group.tag = true;
      group.skip = false;
    } else if (word == "ansicpg" && hasNumber) {
      out.SetCodePage(int(number));
    } else if (word == "uc" && hasNumber) {
      group.skipAfterUnicode = int(std::max(0L, number));
    } else if (word == "u" && hasNumber) {
      if (visible()) out.Character(char32_t(number < 0 ? number + 65536 : number));
      unicodeSkip = group.skipAfterUnicode;
      continue;
    } else if (word == "par" || word == "line") {
      if (visible()) out.Byte('\r'), out.Byte('\n');
    } else if (word == "tab") {
      if (visible()) out.Byte('\t');
    } else if (starred || IsSkipped(word)) {
      // \*\mhtmltag repeats a tag with its links rewritten: the \htmltag
      // beside it has the original.
      group.skip = true;
    }
    starred = false;
    // A control word stands for one character after \uN.
    if (unicodeSkip > 0) --unicodeSkip;
  }
  return out.Take();
}

namespace {

class TextSink : public RtfSink {
 public:
  void Text(std::string_view utf8, const RtfFormat&) override {
    for (size_t i = 0; i < utf8.size(); ++i) {
      // U+2028, the reader's line break within a paragraph.
      if (utf8.compare(i, 3, "\xE2\x80\xA8") == 0) {
        text += "\r\n";
        i += 2;
      } else {
        text += utf8[i];
      }
    }
  }
  void Paragraph() override { text += "\r\n"; }
  std::string text;
};

}  // namespace

std::string TextOfRtf(std::string_view rtf) {
  TextSink sink;
  ReadRtf(rtf, sink);
  return std::move(sink.text);
}
