// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <string_view>

// One event of an XML document read as a stream: an element opens or
// closes (an empty element does both), or text comes. Names are local
// names, without their prefix.
struct XmlEvent {
  enum Kind { kOpen, kClose, kText };
  Kind kind;
  std::string_view name;  // the element's local name; empty for text
  std::string_view text;  // the text, for kText
  // The value of an attribute of an opening element, by local name; empty
  // when absent.
  std::function<std::string(const char* name)> attribute;
};

// Reads xml as a stream with libxml2 (no network, no external entities, no
// entity expansion), calling take for each event; stops when take returns
// false. Throws ExtractionError when the XML is not well formed.
void ReadXml(std::string_view xml, const std::function<bool(const XmlEvent&)>& take);
