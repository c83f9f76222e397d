// SPDX-License-Identifier: MIT
#include "extract/zip_document_text.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "extract/cell_display.h"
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
    // A line ended already (a part's last) needs no other end: a part that
    // begins with a text box leaves no empty line.
    bool lineEnded = text_.Text().ends_with('\n');
    if (pending_ == End::kCell && started_) text_.Append("\t");
    bool newLine = pending_ == End::kParagraph || pending_ == End::kRow;
    if (newLine && started_ && !lineEnded) text_.Append("\n");
    pending_ = End::kNone;
    started_ = true;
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
  bool started_ = false;  // no separator before the first piece
};

std::string Entry(const ZipArchive& zip, const std::string& name) {
  std::optional<std::string> content = zip.Read(name);
  return content ? std::move(*content) : std::string();
}

// Paragraphs, tables, tabs and breaks of WordprocessingML, DrawingML (the
// slides) and the shared strings of a workbook: their text is in <t>.
void AppendOfficeXml(const std::string& xml, SeparatedText& out) {
  bool inText = false;
  int fallbacks = 0;  // open mc:Fallback: the same content again, for older readers
  ReadXml(xml, [&](const XmlEvent& event) {
    if (event.name == "Fallback") fallbacks += event.kind == XmlEvent::kOpen ? 1 : -1;
    if (fallbacks > 0 || event.name == "Fallback") return true;
    if (event.kind == XmlEvent::kText) {
      if (inText) out.Add(event.text);
    } else if (event.name == "t") {
      inText = event.kind == XmlEvent::kOpen;
    } else if (event.kind == XmlEvent::kOpen && (event.name == "tab" || event.name == "ptab")) {
      out.Add("\t");
    } else if (event.kind == XmlEvent::kOpen && event.name == "noBreakHyphen") {
      // A hyphen as searches type it, and one the output's code pages (CP932
      // has no U+2011) can all write; an optional hyphen (softHyphen) is
      // none, so that its word stays whole.
      out.Add("-");
    } else if (event.name == "txbxContent") {
      // A text box anchored in a paragraph: its words apart from the
      // paragraph's around it.
      out.Separate(End::kParagraph);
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

// The namespaces of relationship ids, transitional and strict.
constexpr const char* kRelationshipNamespaces[] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "http://purl.oclc.org/ooxml/officeDocument/relationships"};
constexpr const char* kTableNamespace = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr const char* kManifestNamespace = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";

// The folder of a part, for its relationships' relative targets.
std::string FolderOf(const std::string& part) { return part.substr(0, part.rfind('/') + 1); }

// A relationship's target as a part name: from the package's root when it
// starts with "/", else from the folder of the part that names it; "." and
// ".." resolved, "\\" read as "/".
std::string PartName(const std::string& folder, std::string target) {
  std::replace(target.begin(), target.end(), '\\', '/');
  std::string path = target.starts_with('/') ? target : folder + target;
  std::vector<std::string> segments;
  std::istringstream in(path);
  for (std::string segment; std::getline(in, segment, '/');) {
    if (segment == ".." && !segments.empty()) segments.pop_back();
    if (segment != ".." && segment != "." && !segment.empty()) segments.push_back(segment);
  }
  std::string name;
  for (const std::string& segment : segments) name += (name.empty() ? "" : "/") + segment;
  return name;
}

struct Relationship {
  std::string type;
  std::string part;
};

// The parts a part names in its relationships ("" for the package's own),
// by id; links out of the package are left out.
std::map<std::string, Relationship> Relationships(const ZipArchive& zip, const std::string& part) {
  std::string folder = FolderOf(part);
  std::string rels = folder + "_rels/" + part.substr(folder.size()) + ".rels";
  std::map<std::string, Relationship> targets;
  ReadXml(Entry(zip, rels), [&](const XmlEvent& event) {
    if (event.kind != XmlEvent::kOpen || event.name != "Relationship") return true;
    if (event.attribute("TargetMode") == "External") return true;
    targets[event.attribute("Id")] = {event.attribute("Type"),
                                      PartName(folder, event.attribute("Target"))};
    return true;
  });
  return targets;
}

// Relationship types are URIs: the last segment tells the kind.
bool TypeIs(const Relationship& relationship, std::string_view kind) {
  return relationship.type.ends_with(std::string("/") + std::string(kind));
}

std::vector<std::string> PartsOfType(const ZipArchive& zip, const std::string& part,
                                     std::string_view kind) {
  std::vector<std::string> parts;
  for (const auto& [id, relationship] : Relationships(zip, part)) {
    if (TypeIs(relationship, kind)) parts.push_back(relationship.part);
  }
  return parts;
}

std::string RelationshipId(const XmlEvent& event) {
  for (const char* ns : kRelationshipNamespaces) {
    std::string id = event.attribute("id", ns);
    if (!id.empty()) return id;
  }
  return {};
}

// The parts listed in order in element `listed` of a part, by their
// relationship ids, with their names.
std::vector<std::pair<std::string, std::string>> ListedParts(const ZipArchive& zip,
                                                             const std::string& part,
                                                             const std::string& xml,
                                                             std::string_view listed) {
  std::map<std::string, Relationship> targets = Relationships(zip, part);
  std::vector<std::pair<std::string, std::string>> parts;
  ReadXml(xml, [&](const XmlEvent& event) {
    if (event.kind != XmlEvent::kOpen || event.name != listed) return true;
    auto target = targets.find(RelationshipId(event));
    if (target != targets.end()) parts.emplace_back(event.attribute("name"), target->second.part);
    return true;
  });
  return parts;
}

std::vector<std::string> SharedStrings(const std::string& xml) {
  std::vector<std::string> strings;
  bool inText = false;
  bool inReading = false;  // the phonetic reading of Japanese text, not its words
  ReadXml(xml, [&](const XmlEvent& event) {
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

// How a workbook shows its numbers: the number format of each cell style,
// and whether its dates count from 1904.
struct CellFormats {
  std::vector<std::string> ofStyle;
  bool from1904 = false;

  std::string_view Of(const std::string& style) const {
    size_t index = std::strtoul(style.c_str(), nullptr, 10);
    return index < ofStyle.size() ? std::string_view(ofStyle[index]) : std::string_view();
  }
};

void AppendSheet(const std::string& xml, const std::vector<std::string>& shared,
                 const CellFormats& formats, SeparatedText& out) {
  std::string type;
  std::string style;
  bool inValue = false;
  // An inline string cell's text is its inline string, whatever value it
  // holds beside it; its value only when it has none (a formula's result).
  bool inInline = false;
  bool inlineGiven = false;
  std::string inlineValue;
  ReadXml(xml, [&](const XmlEvent& event) {
    if (event.kind == XmlEvent::kText && inValue && type == "inlineStr") {
      if (!inInline) {
        inlineValue += event.text;
        return true;
      }
      inlineGiven = true;
    }
    if (event.kind == XmlEvent::kText && inValue) {
      if (type != "s") {
        out.Add(ShownCell(event.text, type, formats.Of(style), formats.from1904));
        return !out.Full();
      }
      size_t index = std::strtoul(std::string(event.text).c_str(), nullptr, 10);
      if (index < shared.size()) out.Add(shared[index]);
    } else if (event.name == "c" && event.kind == XmlEvent::kOpen) {
      type = event.attribute("t");
      style = event.attribute("s");
      inlineGiven = false;
      inlineValue.clear();
    } else if (event.name == "v" || event.name == "t") {
      inValue = event.kind == XmlEvent::kOpen;
    } else if (event.name == "is") {
      inInline = event.kind == XmlEvent::kOpen;
    } else if (event.name == "c" && event.kind == XmlEvent::kClose) {
      if (!inlineGiven) out.Add(inlineValue);
      out.Separate(End::kCell);
    } else if (event.name == "row" && event.kind == XmlEvent::kClose) {
      out.Separate(End::kRow);
    }
    return !out.Full();
  });
  out.EndLine();
}

// The number formats of a workbook: its styles part, and its date system.
CellFormats FormatsOf(const ZipArchive& zip, const std::string& part, const std::string& xml) {
  CellFormats formats;
  for (const std::string& styles : PartsOfType(zip, part, "styles")) {
    formats.ofStyle = StyleFormats(Entry(zip, styles));
  }
  ReadXml(xml, [&](const XmlEvent& event) {
    if (event.kind != XmlEvent::kOpen || event.name != "workbookPr") return true;
    std::string date1904 = event.attribute("date1904");
    formats.from1904 = date1904 == "1" || date1904 == "true";
    return false;
  });
  return formats;
}

void AppendWorkbook(const ZipArchive& zip, const std::string& part, const std::string& xml,
                    SeparatedText& out) {
  std::vector<std::string> strings = PartsOfType(zip, part, "sharedStrings");
  if (strings.empty()) strings.push_back(FolderOf(part) + "sharedStrings.xml");
  std::vector<std::string> shared = SharedStrings(Entry(zip, strings.front()));
  CellFormats formats = FormatsOf(zip, part, xml);
  for (const auto& [name, sheet] : ListedParts(zip, part, xml, "sheet")) {
    if (out.Full()) return;
    out.Add(name);
    out.EndLine();
    AppendSheet(Entry(zip, sheet), shared, formats, out);
  }
}

// The words of a document outside its body, after it: headers, footers,
// footnotes, endnotes and comments, each part once.
void AppendWordsAside(const ZipArchive& zip, const std::string& part, SeparatedText& out) {
  std::map<std::string, Relationship> related = Relationships(zip, part);
  for (const char* kind : {"header", "footer", "footnotes", "endnotes", "comments"}) {
    std::set<std::string> parts;
    for (const auto& [id, relationship] : related) {
      if (TypeIs(relationship, kind)) parts.insert(relationship.part);
    }
    for (const std::string& aside : parts) {
      if (out.Full()) return;
      AppendOfficeXml(Entry(zip, aside), out);
    }
  }
}

// Each slide, then its speaker notes.
void AppendPresentation(const ZipArchive& zip, const std::string& part, const std::string& xml,
                        SeparatedText& out) {
  for (const auto& slide : ListedParts(zip, part, xml, "sldId")) {
    if (out.Full()) return;
    AppendOfficeXml(Entry(zip, slide.second), out);
    for (const std::string& notes : PartsOfType(zip, slide.second, "notesSlide")) {
      AppendOfficeXml(Entry(zip, notes), out);
    }
  }
}

// The main part of an Office document: where the package's relationships
// say (at the root of the zip, say), else where Office puts it.
std::string MainPart(const ZipArchive& zip) {
  for (const std::string& part : PartsOfType(zip, "", "officeDocument")) {
    if (zip.Has(part)) return part;
  }
  for (const char* part : {"word/document.xml", "xl/workbook.xml", "ppt/presentation.xml"}) {
    if (zip.Has(part)) return part;
  }
  return {};
}

// What a part holds: the local name of its root element.
std::string RootName(const std::string& xml) {
  std::string root;
  ReadXml(xml, [&](const XmlEvent& event) {
    if (event.kind == XmlEvent::kOpen) root = event.name;
    return root.empty();
  });
  return root;
}

// An Office document by the kind of its main part; false when it is none
// of a kind read.
bool AppendOfficeDocument(const ZipArchive& zip, SeparatedText& out) {
  std::string part = MainPart(zip);
  if (part.empty()) return false;
  std::string xml = Entry(zip, part);
  std::string root = RootName(xml);
  if (root == "document") {
    AppendOfficeXml(xml, out);
    AppendWordsAside(zip, part, out);
  } else if (root == "workbook") {
    AppendWorkbook(zip, part, xml, out);
  } else if (root == "presentation") {
    AppendPresentation(zip, part, xml, out);
  } else {
    return false;
  }
  return true;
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

// The media type of an OpenDocument: its mimetype entry, wherever it lies
// in the zip, else what the manifest says of the document's root.
std::string OpenDocumentType(const ZipArchive& zip) {
  std::string type = Entry(zip, "mimetype");
  if (!type.empty()) return type;
  ReadXml(Entry(zip, "META-INF/manifest.xml"), [&](const XmlEvent& event) {
    if (event.name == "file-entry" && event.attribute("full-path", kManifestNamespace) == "/") {
      type = event.attribute("media-type", kManifestNamespace);
    }
    return type.empty();
  });
  return type;
}

bool IsPageMargin(std::string_view name) {
  return name == "header" || name == "footer" || name == "header-left" || name == "footer-left" ||
         name == "header-first" || name == "footer-first";
}

constexpr const char* kPresentationNamespace =
    "urn:oasis:names:tc:opendocument:xmlns:presentation:1.0";

// A frame of a presentation's master page that holds the words of every
// slide's margin: its header, footer or date.
bool IsMarginFrame(const XmlEvent& event) {
  std::string kind = event.attribute("class", kPresentationNamespace);
  return kind == "header" || kind == "footer" || kind == "date-time";
}

// The header, footer and date a presentation declares for its slides.
bool IsDeclaration(std::string_view name) {
  return name == "header-decl" || name == "footer-decl" || name == "date-time-decl";
}

// An OpenDocument part: text in paragraphs and headings, never the white
// space that lays out the XML between them; spreadsheet cells and rows as
// in Office documents, each sheet led by its name; a comment on lines of its
// own, without its author and date; a presentation's declared headers and
// footers once each, after the slides. Of styles.xml (everywhere false) only
// the page headers and footers and a master page's margin frames have words.
void AppendOpenDocumentXml(const std::string& xml, bool sheets, bool everywhere,
                           SeparatedText& out) {
  int paragraphs = 0;  // open paragraphs and headings (a note's paragraph lies in one)
  int margins = 0;     // open page headers and footers
  int changes = 0;     // open records of tracked changes: deleted text among them
  std::vector<int> outerParagraphs;  // of each open comment: the paragraphs it lies in
  std::vector<bool> frames;          // of each open frame: whether it is a margin frame
  std::vector<std::string> declared;
  bool inDeclaration = false;
  ReadXml(xml, [&](const XmlEvent& event) {
    bool open = event.kind == XmlEvent::kOpen;
    bool close = event.kind == XmlEvent::kClose;
    bool paragraph = event.name == "p" || event.name == "h";
    if (IsPageMargin(event.name)) margins = std::max(margins + (open ? 1 : -1), 0);
    if (open && event.name == "frame") {
      frames.push_back(!everywhere && IsMarginFrame(event));
      margins += frames.back();
    } else if (close && event.name == "frame" && !frames.empty()) {
      margins = std::max(margins - frames.back(), 0);
      frames.pop_back();
    }
    if (event.name == "tracked-changes") changes = std::max(changes + (open ? 1 : -1), 0);
    if ((!everywhere && margins == 0) || changes > 0) return true;
    if (IsDeclaration(event.name)) {
      inDeclaration = open;
      if (open) declared.emplace_back();
    } else if (event.kind == XmlEvent::kText) {
      if (inDeclaration) declared.back() += event.text;
      if (paragraphs > 0 && (everywhere || margins > 0)) out.Add(CollapsedSpace(event.text));
    } else if (event.name == "annotation") {
      // The comment's own paragraphs hold its words; its author and date
      // lie outside them.
      if (open) {
        outerParagraphs.push_back(paragraphs);
        paragraphs = 0;
      } else if (!outerParagraphs.empty()) {
        paragraphs = outerParagraphs.back();
        outerParagraphs.pop_back();
      }
      out.Separate(End::kParagraph);
    } else if (open && paragraph) {
      ++paragraphs;
    } else if (open && event.name == "table" && sheets) {
      out.Separate(End::kParagraph);
      out.Add(event.attribute("name", kTableNamespace));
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
  std::set<std::string> seen;
  for (const std::string& text : declared) {
    if (!seen.insert(text).second) continue;
    out.Separate(End::kParagraph);
    out.Add(CollapsedSpace(text));
  }
  out.EndLine();
}

// The body, then the headers and footers of the pages.
void AppendOpenDocument(const ZipArchive& zip, SeparatedText& out) {
  bool sheets = OpenDocumentType(zip).find("spreadsheet") != std::string::npos;
  AppendOpenDocumentXml(Entry(zip, "content.xml"), sheets, true, out);
  AppendOpenDocumentXml(Entry(zip, "styles.xml"), false, false, out);
}

}  // namespace

void AppendZipDocumentText(std::string_view bytes, ExtractedText& text) {
  ZipArchive zip(bytes);
  SeparatedText out(text);
  if (AppendOfficeDocument(zip, out)) return;
  if (!zip.Has("content.xml")) throw ExtractionError("文書の入っていない zip です");
  AppendOpenDocument(zip, out);
}
