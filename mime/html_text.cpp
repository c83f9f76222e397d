// SPDX-License-Identifier: MIT
#include "mime/html_text.h"

#include <libxml/HTMLparser.h>
#include <strings.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "unicode/utf8.h"

namespace {

// UTF-8 HTML is turned into plain lines of text. ToText has libxml2 build an element tree and lets
// a TextWriter walk it; when the parser stopped early, FlatText scans the same bytes for tags and
// feeds a TextWriter of its own, so both ways use the same lists of hidden and block elements. The
// writer gathers its output in one string, whose last character decides whether a space, tab or
// line break is still needed. Finish comes last and returns a trimmed copy.
struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct ContextFree {
  void operator()(htmlParserCtxt* context) const { htmlFreeParserCtxt(context); }
};

// The sizes are compared first: name may be a view into a longer text with no NUL after it, and
// "p" must not match "pre".
bool NameIs(std::string_view name, std::initializer_list<const char*> names) {
  for (const char* candidate : names) {
    if (name.size() == strlen(candidate) && strncasecmp(name.data(), candidate, name.size()) == 0) {
      return true;
    }
  }
  return false;
}

bool NameIs(const xmlNode* node, std::initializer_list<const char*> names) {
  return NameIs(reinterpret_cast<const char*>(node->name), names);
}

constexpr std::initializer_list<const char*> kHidden = {"script", "style", "head", "template",
                                                        "noscript"};

bool IsHidden(const xmlNode* node) { return NameIs(node, kHidden); }

// br, td and th are not in the list, since TextWriter::Element treats them on their own.
bool IsBlock(std::string_view name) {
  return NameIs(
      name,
      {"address", "article", "aside",    "blockquote", "body",   "caption", "dd",      "div",
       "dl",      "dt",      "fieldset", "figcaption", "figure", "footer",  "form",    "h1",
       "h2",      "h3",      "h4",       "h5",         "h6",     "header",  "hr",      "html",
       "li",      "main",    "nav",      "ol",         "p",      "pre",     "section", "table",
       "tbody",   "thead",   "tfoot",    "tr",         "ul"});
}

bool IsBlock(const xmlNode* node) { return IsBlock(reinterpret_cast<const char*>(node->name)); }

// ASCII white space only: a no-break space (0xC2 0xA0 in UTF-8) is kept as text and never merged.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

class TextWriter {
 public:
  // Siblings are looped over and only children recurse, through Element, so the stack grows with
  // nesting and not with the length of the document. Nodes of other types, such as comments, write
  // nothing.
  void Walk(const xmlNode* node, bool pre) {
    for (; node != nullptr; node = node->next) {
      if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
        if (node->content != nullptr) Text(reinterpret_cast<const char*>(node->content), pre);
      } else if (node->type == XML_ELEMENT_NODE && !IsHidden(node)) {
        Element(node, pre);
      }
    }
  }

  void Text(std::string_view text, bool pre) {
    if (pre) {
      out_ += text;
      return;
    }
    // The test looks at what was written last, not at this text alone, so a run split over two
    // nodes still gives one space: "a " and then " b" become "a b". White space at the start of a
    // line is dropped.
    for (char c : text) {
      if (!IsSpace(c)) {
        out_ += c;
      } else if (!AtLineStart() && out_.back() != ' ' && out_.back() != '\t') {
        out_ += ' ';
      }
    }
  }
  // Does nothing at the start of a line, so nested blocks that open or close together give one
  // line break. Break adds one each time, so two <br> in a row leave an empty line.
  void LineStart() {
    if (!AtLineStart()) out_ += '\n';
  }
  void Break() { out_ += '\n'; }

  std::string Finish() {
    std::string text;
    // Each line without the spaces it ends with.
    size_t start = 0;
    while (start < out_.size()) {
      size_t end = out_.find('\n', start);
      // The last line may lack its line break; it gets one below, so "a \nb" becomes "a\nb\n".
      // Text that already ends in one gains no empty line.
      if (end == std::string::npos) end = out_.size();
      size_t last = end;
      while (last > start && out_[last - 1] == ' ') --last;
      text.append(out_, start, last - start);
      text += '\n';
      start = end + 1;
    }
    return text;
  }

 private:
  void Element(const xmlNode* node, bool pre) {
    if (NameIs(node, {"br"})) {
      Break();
      return;
    }
    bool block = IsBlock(node);
    if (block) LineStart();
    // A tab parts a cell from what stands before it in the row: two cells holding a and b give
    // "a\tb". The first cell follows the line start its tr made and gets none.
    if (NameIs(node, {"td", "th"}) && !AtLineStart()) out_ += '\t';
    // Once inside <pre>, all descendants keep their white space.
    Walk(node->children, pre || NameIs(node, {"pre"}));
    if (block) LineStart();
  }

  bool AtLineStart() const { return out_.empty() || out_.back() == '\n'; }

  std::string out_;
};

// isalnum is undefined for negative values, which bytes from 0x80 up would be where char is
// signed.
bool IsNameByte(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '-'; }

// As libxml2 does: no NUL, U+FFFD for what is no character.
void AppendReference(char32_t code, std::string& out) {
  if (code != 0) AppendUtf8(code, out);
}

// Text with its character references decoded (&amp; &#233; &#xE9;), by
// libxml2's table of HTML entities; what is no reference stays as it is.
std::string DecodeReferences(std::string_view text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t amp = text.find('&', at);
    size_t semicolon = amp == std::string_view::npos ? amp : text.find(';', amp);
    // A semicolon more than 32 bytes on does not end a reference. The text up to and including the
    // ampersand is then written, and the scan goes on right after it.
    if (semicolon == std::string_view::npos || semicolon - amp > 32) {
      out.append(text.substr(at, amp == std::string_view::npos ? amp : amp + 1 - at));
      at = amp == std::string_view::npos ? text.size() : amp + 1;
      continue;
    }
    out.append(text.substr(at, amp - at));
    std::string name(text.substr(amp + 1, semicolon - amp - 1));
    at = semicolon + 1;
    if (name.size() > 1 && name[0] == '#') {
      bool hex = name[1] == 'x' || name[1] == 'X';
      std::string digits = name.substr(hex ? 2 : 1);
      // Eight digits at most keep the value within 32 bits (FFFFFFFF), so stoul cannot overflow.
      // The digit check is needed because stoul would take a sign or leading spaces and throw when
      // it finds no number. For "#xE9" the digits are "E9", code 233.
      if (!digits.empty() && digits.size() <= 8 &&
          digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") ==
              std::string::npos) {
        AppendReference(static_cast<char32_t>(std::stoul(digits, nullptr, hex ? 16 : 10)), out);
        continue;
      }
    } else if (const htmlEntityDesc* entity =
                   htmlEntityLookup(reinterpret_cast<const xmlChar*>(name.c_str()))) {
      AppendReference(entity->value, out);
      continue;
    }
    out.append(text.substr(amp, semicolon + 1 - amp));
  }
  return out;
}

// The text of HTML read without its element tree, for what the parser
// cannot take: comments and hidden elements dropped, block tags and <br> as
// line breaks, every other tag gone, text as the tree walk writes it.
std::string FlatText(std::string_view html) {
  TextWriter writer;
  size_t at = 0;
  while (at < html.size()) {
    size_t open = html.find('<', at);
    // A "<" as the very last byte is text too, so rest is never empty below and rest.front() is
    // valid.
    if (open == std::string_view::npos || open + 1 == html.size()) {
      writer.Text(DecodeReferences(html.substr(at)), false);
      break;
    }
    writer.Text(DecodeReferences(html.substr(at, open - at)), false);
    std::string_view rest = html.substr(open + 1);
    if (rest.starts_with("!--")) {
      size_t end = html.find("-->", open + 4);
      at = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    bool closing = rest.starts_with('/');
    size_t nameStart = closing ? 1 : 0;
    size_t nameEnd = nameStart;
    while (nameEnd < rest.size() && IsNameByte(rest[nameEnd])) ++nameEnd;
    // "<!DOCTYPE html>" and "<?xml ?>" have no name here either, but go on and are dropped up to
    // their ">".
    if (nameEnd == nameStart && rest.front() != '!' && rest.front() != '?') {
      writer.Text("<", false);  // "a < b": text, not a tag
      at = open + 1;
      continue;
    }
    std::string_view name = rest.substr(nameStart, nameEnd - nameStart);
    size_t end = html.find('>', open);
    if (end == std::string_view::npos) break;
    at = end + 1;
    if (!closing && NameIs(name, kHidden)) {
      std::string close = "</" + std::string(name);
      size_t found = at;
      // The content is skipped unread up to "</" and the same name in any case, so a "<" inside a
      // script is not taken for a tag.
      while ((found = html.find("</", found)) != std::string_view::npos &&
             strncasecmp(html.data() + found, close.c_str(), close.size()) != 0) {
        found += 2;
      }
      size_t closeEnd = found == std::string_view::npos ? found : html.find('>', found);
      at = closeEnd == std::string_view::npos ? html.size() : closeEnd + 1;
    } else if (NameIs(name, {"br"})) {
      writer.Break();
    } else if (IsBlock(name)) {
      // Opening and closing tags both come here: "<p>a</p>b" gives a and b on lines of their own.
      writer.LineStart();
    }
  }
  return writer.Finish();
}

std::string ToText(std::string_view html) {
  // libxml2 sets up its globals once, before two threads parse at a time.
  [[maybe_unused]] static const bool started = (xmlInitParser(), true);
  std::unique_ptr<htmlParserCtxt, ContextFree> context(htmlNewParserCtxt());
  if (!context) throw std::bad_alloc();
  // Naming the encoding overrides a charset the document states in a meta tag, which need not fit
  // the UTF-8 passed in. The context does not free the tree it builds, hence the separate owner.
  std::unique_ptr<xmlDoc, DocFree> doc(htmlCtxtReadMemory(
      context.get(), html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
      HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
  // The parser stops past 256 levels of elements (keeping the tree and the
  // walk over it shallow) and at a text of 10 MB: what follows would be
  // lost, and a sender could hide a mail's words so. Read flat instead.
  if (context->disableSAX != 0) return FlatText(html);
  // Tested after disableSAX, because with HTML_PARSE_RECOVER a stopped parse can still hand back a
  // tree, holding just the beginning.
  if (!doc) return {};
  TextWriter writer;
  writer.Walk(xmlDocGetRootElement(doc.get()), false);
  return writer.Finish();
}

}  // namespace

std::string HtmlToText(std::string_view html) {
  if (html.empty()) return {};
  // The parser takes the size as an int; anything larger is returned as it stands, markup
  // included.
  if (html.size() > INT_MAX) return std::string(html);
  return ToText(html);
}
