// SPDX-License-Identifier: MIT
#include "extract/xml_text.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>  // xmlCreateMemoryParserCtxt

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "extract/extracted_text.h"

namespace {

// libxml2's own bound without XML_PARSE_HUGE, which lifts it with the bound
// on one node's size.
constexpr int kMaxDepth = 256;

struct ContextFree {
  void operator()(xmlParserCtxtPtr context) const { xmlFreeParserCtxt(context); }
};

std::string_view View(const xmlChar* text) {
  return text == nullptr ? std::string_view() : reinterpret_cast<const char*>(text);
}

std::string_view View(const xmlChar* begin, const xmlChar* end) {
  return {reinterpret_cast<const char*>(begin), static_cast<size_t>(end - begin)};
}

// One reading: libxml2's SAX callbacks made events.
class Reading {
 public:
  Reading(xmlParserCtxtPtr context, const std::function<bool(const XmlEvent&)>& take)
      : context_(context), take_(take) {}

  bool refused() const { return refused_; }
  bool stopped() const { return stopped_; }

  static void Open(void* self, const xmlChar* name, const xmlChar*, const xmlChar*, int,
                   const xmlChar**, int count, int, const xmlChar** attributes) {
    static_cast<Reading*>(self)->Open(name, count, attributes);
  }
  static void Close(void* self, const xmlChar* name, const xmlChar*, const xmlChar*) {
    static_cast<Reading*>(self)->Close(name);
  }
  static void Characters(void* self, const xmlChar* text, int size) {
    static_cast<Reading*>(self)->text_.append(reinterpret_cast<const char*>(text),
                                              static_cast<size_t>(size));
  }

 private:
  // Once stopped, libxml2 calls back no more; within one call back, an
  // event that take answers with false is its last.
  void Open(const xmlChar* name, int count, const xmlChar** attributes) {
    if (!FlushText()) return;
    if (++depth_ > kMaxDepth) return Refuse();
    Take(XmlEvent{XmlEvent::kOpen, View(name), {}, attributes, count});
  }

  void Close(const xmlChar* name) {
    if (!FlushText()) return;
    --depth_;
    Take(XmlEvent{XmlEvent::kClose, View(name), {}});
  }

  // The text since the last tag, as one event; white space alone too (a
  // slide's run holding the space between two words).
  bool FlushText() {
    if (text_.empty()) return true;
    Take(XmlEvent{XmlEvent::kText, {}, text_});
    text_.clear();
    return !stopped_;
  }

  void Take(const XmlEvent& event) {
    if (take_(event)) return;
    stopped_ = true;
    xmlStopParser(context_);
  }

  void Refuse() {
    refused_ = true;
    xmlStopParser(context_);
  }

  xmlParserCtxtPtr context_;
  const std::function<bool(const XmlEvent&)>& take_;
  std::string text_;
  int depth_ = 0;         // open elements
  bool stopped_ = false;  // take wanted no more
  bool refused_ = false;
};

}  // namespace

std::string XmlEvent::attribute(const char* name, const char* ns) const {
  for (int i = 0; i < attributeCount; ++i) {
    const unsigned char* const* at = attributes + 5 * i;
    bool inNamespace = ns == nullptr ? at[2] == nullptr : View(at[2]) == ns;
    if (inNamespace && View(at[0]) == name) return std::string(View(at[3], at[4]));
  }
  return {};
}

void ReadXml(std::string_view xml, const std::function<bool(const XmlEvent&)>& take) {
  if (xml.empty()) return;
  if (xml.size() > INT_MAX) throw ExtractionError("XML が大きすぎます");
  std::unique_ptr<xmlParserCtxt, ContextFree> context(
      xmlCreateMemoryParserCtxt(xml.data(), static_cast<int>(xml.size())));
  if (!context || context->sax == nullptr) throw ExtractionError("XML を読めません");
  Reading reading(context.get(), take);
  xmlSAXHandler handler;
  std::memset(&handler, 0, sizeof handler);
  handler.initialized = XML_SAX2_MAGIC;
  handler.startElementNs = Reading::Open;
  handler.endElementNs = Reading::Close;
  handler.characters = Reading::Characters;
  handler.ignorableWhitespace = Reading::Characters;
  handler.cdataBlock = Reading::Characters;
  // No handler keeps the entities a document declares, so none is ever
  // expanded: a document that uses its own ("billion laughs") is not well
  // formed here. No office suite writes any.
  // The context frees its handler: ours is copied into it.
  std::memcpy(context->sax, &handler, sizeof handler);
  context->userData = &reading;
  // XML_PARSE_NOENT gives an attribute's "&amp;" as "&" (libxml2 gives
  // "&#38;" without it); no other entity is known to be replaced.
  xmlCtxtUseOptions(context.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                       XML_PARSE_HUGE | XML_PARSE_NOENT);
  xmlParseDocument(context.get());
  if (reading.refused()) throw ExtractionError("XML が壊れています");
  if (!reading.stopped() && !context->wellFormed) throw ExtractionError("XML が壊れています");
}
