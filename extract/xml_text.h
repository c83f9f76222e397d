// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <string_view>

// One event of an XML document read as a stream: an element opens or
// closes (an empty element does both), or text comes (all the character
// data between two tags at once). Names are local names, without their
// prefix.
struct XmlEvent {
  enum Kind { kOpen, kClose, kText };
  Kind kind;
  std::string_view name;  // the element's local name; empty for text
  std::string_view text;  // the text, for kText
  // The value of an attribute of an opening element, empty when absent: by
  // its name when it is in no namespace, else by its local name and
  // namespace, never by the prefix a writer happened to choose.
  std::string attribute(const char* name, const char* ns = nullptr) const;

  // libxml2's attributes of an opening element: local name, prefix,
  // namespace, value and value's end for each.
  const unsigned char* const* attributes = nullptr;
  int attributeCount = 0;
};

// Reads xml as a stream with libxml2 (no network, no external entities, no
// entity expansion), calling take for each event; stops when take returns
// false. Nodes of any size are read (a picture of many megabytes in an
// attribute); a document that uses entities of its own, the stuff of
// expansion bombs that no office suite writes, or that nests elements past
// 256 is refused. Throws ExtractionError when the XML is not well formed or
// is refused.
void ReadXml(std::string_view xml, const std::function<bool(const XmlEvent&)>& take);
