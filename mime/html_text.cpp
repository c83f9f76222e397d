// SPDX-License-Identifier: MIT
#include "mime/html_text.h"

#include <libxml/HTMLparser.h>
#include <strings.h>

#include <climits>
#include <memory>

namespace {

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

bool NameIs(const xmlNode* node, std::initializer_list<const char*> names) {
  const char* name = reinterpret_cast<const char*>(node->name);
  for (const char* candidate : names) {
    if (strcasecmp(name, candidate) == 0) return true;
  }
  return false;
}

bool IsHidden(const xmlNode* node) {
  return NameIs(node, {"script", "style", "head", "template", "noscript"});
}

bool IsBlock(const xmlNode* node) {
  return NameIs(node, {"address", "article", "aside", "blockquote", "body", "caption", "dd",
                       "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form",
                       "h1", "h2", "h3", "h4", "h5", "h6", "header", "hr", "html", "li",
                       "main", "nav", "ol", "p", "pre", "section", "table", "tbody", "thead",
                       "tfoot", "tr", "ul"});
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

class TextWriter {
 public:
  void Walk(const xmlNode* node, bool pre) {
    for (; node != nullptr; node = node->next) {
      if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
        Text(reinterpret_cast<const char*>(node->content), pre);
      } else if (node->type == XML_ELEMENT_NODE && !IsHidden(node)) {
        Element(node, pre);
      }
    }
  }

  std::string Finish() {
    std::string text;
    // Each line without the spaces it ends with.
    size_t start = 0;
    while (start < out_.size()) {
      size_t end = out_.find('\n', start);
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
    if (NameIs(node, {"td", "th"}) && !AtLineStart()) out_ += '\t';
    Walk(node->children, pre || NameIs(node, {"pre"}));
    if (block) LineStart();
  }

  void Text(const char* text, bool pre) {
    if (text == nullptr) return;
    if (pre) {
      out_ += text;
      return;
    }
    for (const char* at = text; *at != '\0'; ++at) {
      if (!IsSpace(*at)) {
        out_ += *at;
      } else if (!AtLineStart() && out_.back() != ' ' && out_.back() != '\t') {
        out_ += ' ';
      }
    }
  }

  bool AtLineStart() const { return out_.empty() || out_.back() == '\n'; }
  void LineStart() {
    if (!AtLineStart()) out_ += '\n';
  }
  void Break() { out_ += '\n'; }

  std::string out_;
};

}  // namespace

std::string HtmlToText(std::string_view html) {
  if (html.empty()) return {};
  if (html.size() > INT_MAX) return std::string(html);
  std::unique_ptr<xmlDoc, DocFree> doc(
      htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                     HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                         HTML_PARSE_NONET));
  if (!doc) return {};
  TextWriter writer;
  writer.Walk(xmlDocGetRootElement(doc.get()), false);
  return writer.Finish();
}
