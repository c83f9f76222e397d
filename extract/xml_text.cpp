// SPDX-License-Identifier: MIT
#include "extract/xml_text.h"

#include <libxml/xmlreader.h>

#include <climits>
#include <memory>

#include "extract/extracted_text.h"

namespace {

struct ReaderFree {
  void operator()(xmlTextReaderPtr reader) const { xmlFreeTextReader(reader); }
};

std::string_view View(const xmlChar* text) {
  return text == nullptr ? std::string_view() : reinterpret_cast<const char*>(text);
}

}  // namespace

std::string XmlEvent::attribute(const char* name, const char* ns) const {
  xmlChar* value = ns == nullptr ? xmlTextReaderGetAttribute(reader, BAD_CAST name)
                                 : xmlTextReaderGetAttributeNs(reader, BAD_CAST name, BAD_CAST ns);
  std::string copy(View(value));
  xmlFree(value);
  return copy;
}

void ReadXml(std::string_view xml, const std::function<bool(const XmlEvent&)>& take) {
  if (xml.empty()) return;
  if (xml.size() > INT_MAX) throw ExtractionError("XML が大きすぎます");
  std::unique_ptr<xmlTextReader, ReaderFree> reader(
      xmlReaderForMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!reader) throw ExtractionError("XML を読めません");
  xmlTextReaderPtr r = reader.get();
  XmlEvent event{XmlEvent::kText, {}, {}, r};
  int status;
  while ((status = xmlTextReaderRead(r)) == 1) {
    int type = xmlTextReaderNodeType(r);
    bool more = true;
    if (type == XML_READER_TYPE_ELEMENT) {
      event.kind = XmlEvent::kOpen;
      event.name = View(xmlTextReaderConstLocalName(r));
      event.text = {};
      more = take(event);
      if (more && xmlTextReaderIsEmptyElement(r)) {
        event.kind = XmlEvent::kClose;
        more = take(event);
      }
    } else if (type == XML_READER_TYPE_END_ELEMENT) {
      event.kind = XmlEvent::kClose;
      event.name = View(xmlTextReaderConstLocalName(r));
      event.text = {};
      more = take(event);
    } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
               type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
      event.kind = XmlEvent::kText;
      event.name = {};
      event.text = View(xmlTextReaderConstValue(r));
      more = take(event);
    }
    if (!more) return;
  }
  if (status < 0) throw ExtractionError("XML が壊れています");
}
