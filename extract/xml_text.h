// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct _xmlTextReader;

// One event of an XML document read as a stream: an element opens or
// closes (an empty element does both), or text comes. Names are local
// names, without their prefix.
struct XmlEvent {
  enum Kind { kOpen, kClose, kText };
  Kind kind;
  std::string_view name;  // the element's local name; empty for text
  std::string_view text;  // the text, for kText
  // The value of an attribute of an opening element, empty when absent: by
  // its name when it is in no namespace, else by its local name and
  // namespace, never by the prefix a writer happened to choose.
  std::string attribute(const char* name, const char* ns = nullptr) const;

  _xmlTextReader* reader;
};

// Reads xml as a stream with libxml2 (no network, no external entities, no
// entity expansion), calling take for each event; stops when take returns
// false. Throws ExtractionError when the XML is not well formed.
void ReadXml(std::string_view xml, const std::function<bool(const XmlEvent&)>& take);
