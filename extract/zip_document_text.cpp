// SPDX-License-Identifier: MIT
#include "extract/zip_document_text.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "extract/extracted_text.h"
#include "extract/xml_text.h"
#include "extract/zip_archive.h"

namespace {

// Where one piece of a document ends: a paragraph, a table cell, a row.
// The larger end wins where they meet.
enum class End { kNone, kParagraph, kCell, kRow };

// Text with the separators between pieces held back until more text comes,
// so that a row's last cell or a cell's last paragraph adds no stray tab or
// empty line.
class SeparatedText {
 public:
  explicit SeparatedText(ExtractedText& text) : text_(text) {}
  void Add(std::string_view piece) {
    if (piece.empty()) return;
    if (pending_ != End::kNone) text_.Append(pending_ == End::kCell ? "\t" : "\n");
    pending_ = End::kNone;
    text_.Append(piece);
  }
  void Separate(End end) { pending_ = std::max(pending_, end); }
  void EndLine() {
    pending_ = End::kNone;
    text_.EndLine();
  }
  bool Full() const { return text_.Full(); }

 private:
  ExtractedText& text_;
  End pending_ = End::kNone;
};

std::string Entry(const ZipArchive& zip, const std::string& name) {
  std::optional<std::string> content = zip.Read(name);
  return content ? std::move(*content) : std::string();
}

// Paragraphs, tables, tabs and breaks of WordprocessingML, DrawingML (the
// slides) and the shared strings of a workbook: their text is in <t>.
void AppendOfficeXml(const std::string& xml, SeparatedText& out) {
  bool inText = false;
  ReadXml(xml, [&](const XmlEvent& event) {
    if (event.kind == XmlEvent::kText) {
      if (inText) out.Add(event.text);
    } else if (event.name == "t") {
      inText = event.kind == XmlEvent::kOpen;
    } else if (event.kind == XmlEvent::kOpen && event.name == "tab") {
      out.Add("\t");
    } else if (event.kind == XmlEvent::kOpen && (event.name == "br" || event.name == "cr")) {
      out.Separate(End::kParagraph);
    } else if (event.kind == XmlEvent::kClose && event.name == "tc") {
      out.Separate(End::kCell);
    } else if (event.kind == XmlEvent::kClose && event.name == "p") {
      out.Separate(End::kParagraph);
    } else if (event.kind == XmlEvent::kClose && event.name == "tr") {
      out.Separate(End::kRow);
    }
    return !out.Full();
  });
  out.EndLine();
}

// The folder of a part, for its relationships' relative targets.
std::string FolderOf(const std::string& part) { return part.substr(0, part.rfind('/') + 1); }

// The parts a part's relationships name, by id.
std::map<std::string, std::string> Relationships(const ZipArchive& zip, const std::string& part) {
  std::string folder = FolderOf(part);
  std::string rels = folder + "_rels/" + part.substr(folder.size()) + ".rels";
  std::map<std::string, std::string> targets;
  ReadXml(Entry(zip, rels), [&](const XmlEvent& event) {
    if (event.kind != XmlEvent::kOpen || event.name != "Relationship") return true;
    std::string target = event.attribute("Target");
    targets[event.attribute("Id")] = target.starts_with('/') ? target.substr(1) : folder + target;
    return true;
  });
  return targets;
}

// The parts listed in order in element `listed` of part, by their r:id.
std::vector<std::pair<std::string, std::string>> ListedParts(const ZipArchive& zip,
                                                             const std::string& part,
                                                             std::string_view listed) {
  std::map<std::string, std::string> targets = Relationships(zip, part);
  std::vector<std::pair<std::string, std::string>> parts;
  ReadXml(Entry(zip, part), [&](const XmlEvent& event) {
    if (event.kind != XmlEvent::kOpen || event.name != listed) return true;
    auto target = targets.find(event.attribute("r:id"));
    if (target != targets.end()) parts.emplace_back(event.attribute("name"), target->second);
    return true;
  });
  return parts;
}

std::vector<std::string> SharedStrings(const ZipArchive& zip) {
  std::vector<std::string> strings;
  bool inText = false;
  bool inReading = false;  // the phonetic reading of Japanese text, not its words
  ReadXml(Entry(zip, "xl/sharedStrings.xml"), [&](const XmlEvent& event) {
    if (event.name == "rPh") inReading = event.kind == XmlEvent::kOpen;
    if (event.kind == XmlEvent::kText && inText && !inReading) {
      strings.back().append(event.text);
    } else if (event.name == "si" && event.kind == XmlEvent::kOpen) {
      strings.emplace_back();
    } else if (event.name == "t") {
      inText = event.kind == XmlEvent::kOpen && !strings.empty();
    }
    return true;
  });
  return strings;
}

void AppendSheet(const std::string& xml, const std::vector<std::string>& shared,
                 SeparatedText& out) {
  std::string type;
  bool inValue = false;
  ReadXml(xml, [&](const XmlEvent& event) {
    if (event.kind == XmlEvent::kText && inValue) {
      if (type != "s") {
        out.Add(event.text);
        return !out.Full();
      }
      size_t index = std::strtoul(std::string(event.text).c_str(), nullptr, 10);
      if (index < shared.size()) out.Add(shared[index]);
    } else if (event.name == "c" && event.kind == XmlEvent::kOpen) {
      type = event.attribute("t");
    } else if (event.name == "v" || event.name == "t") {
      inValue = event.kind == XmlEvent::kOpen;
    } else if (event.name == "c" && event.kind == XmlEvent::kClose) {
      out.Separate(End::kCell);
    } else if (event.name == "row" && event.kind == XmlEvent::kClose) {
      out.Separate(End::kRow);
    }
    return !out.Full();
  });
  out.EndLine();
}

void AppendWorkbook(const ZipArchive& zip, SeparatedText& out) {
  std::vector<std::string> shared = SharedStrings(zip);
  for (const auto& [name, part] : ListedParts(zip, "xl/workbook.xml", "sheet")) {
    if (out.Full()) return;
    out.Add(name);
    out.EndLine();
    AppendSheet(Entry(zip, part), shared, out);
  }
}

void AppendPresentation(const ZipArchive& zip, SeparatedText& out) {
  for (const auto& slide : ListedParts(zip, "ppt/presentation.xml", "sldId")) {
    if (out.Full()) return;
    AppendOfficeXml(Entry(zip, slide.second), out);
  }
}

// Text of an OpenDocument paragraph as it reads: each run of white space
// one space (spaces beyond it are written as <text:s/>).
std::string CollapsedSpace(std::string_view text) {
  std::string out;
  for (char c : text) {
    bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (!space) {
      out += c;
    } else if (!out.ends_with(' ')) {
      out += ' ';
    }
  }
  return out;
}

// OpenDocument's content.xml: text in paragraphs and headings, never the
// white space that lays out the XML between them; spreadsheet cells and
// rows as in Office documents, each sheet led by its name.
void AppendOpenDocument(const ZipArchive& zip, SeparatedText& out) {
  bool sheets = Entry(zip, "mimetype").find("spreadsheet") != std::string::npos;
  int paragraphs = 0;  // open paragraphs and headings (a note's paragraph lies in one)
  ReadXml(Entry(zip, "content.xml"), [&](const XmlEvent& event) {
    bool open = event.kind == XmlEvent::kOpen;
    bool close = event.kind == XmlEvent::kClose;
    bool paragraph = event.name == "p" || event.name == "h";
    if (event.kind == XmlEvent::kText) {
      if (paragraphs > 0) out.Add(CollapsedSpace(event.text));
    } else if (open && paragraph) {
      ++paragraphs;
    } else if (open && event.name == "table" && sheets) {
      out.Separate(End::kParagraph);
      out.Add(event.attribute("table:name"));
      out.Separate(End::kParagraph);
    } else if (open && event.name == "tab") {
      out.Add("\t");
    } else if (open && event.name == "s") {
      out.Add(" ");
    } else if (open && event.name == "line-break") {
      out.Separate(End::kParagraph);
    } else if (close && event.name == "table-cell") {
      out.Separate(End::kCell);
    } else if (close && paragraph) {
      paragraphs = std::max(paragraphs - 1, 0);
      out.Separate(End::kParagraph);
    } else if (close && event.name == "table-row") {
      out.Separate(End::kRow);
    }
    return !out.Full();
  });
  out.EndLine();
}

}  // namespace

void AppendZipDocumentText(std::string_view bytes, ExtractedText& text) {
  ZipArchive zip(bytes);
  SeparatedText out(text);
  if (zip.Has("word/document.xml")) {
    AppendOfficeXml(Entry(zip, "word/document.xml"), out);
  } else if (zip.Has("xl/workbook.xml")) {
    AppendWorkbook(zip, out);
  } else if (zip.Has("ppt/presentation.xml")) {
    AppendPresentation(zip, out);
  } else if (zip.Has("content.xml")) {
    AppendOpenDocument(zip, out);
  } else {
    throw ExtractionError("文書の入っていない zip です");
  }
}
