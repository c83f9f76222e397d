// SPDX-License-Identifier: MIT
#include "rtf/rtf_reader.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "rtf/field_equation.h"
#include "rtf/symbol_font.h"
#include "unicode/iconv_decode.h"
#include "unicode/utf8.h"

namespace {

constexpr int kMaxDepth = 200;
constexpr int kMaxWordLength = 32;
constexpr int kMaxDigits = 10;
constexpr int kDefaultCharset = 1;
constexpr int kWesternCodePage = 1252;

constexpr int kSymbolCharset = 2;

// The Windows code page of an RTF character set (\fcharsetN); 0 for the
// document's own code page. The symbol set (2) has none: its fonts' bytes
// are their own characters.
const std::map<int, int> kCodePages = {
    {0, 1252},   {77, 10000}, {128, 932},  {129, 949},  {130, 1361}, {134, 936},
    {136, 950},  {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256},
    {186, 1257}, {204, 1251}, {222, 874},  {238, 1250}, {255, 437}};

// iconv's name of a Windows code page: Mac Roman has no "CP" name.
std::string IconvName(int codePage) {
  return codePage == 10000 ? "MACINTOSH" : "CP" + std::to_string(codePage);
}

int CodePageOfCharset(int charset) {
  auto found = kCodePages.find(charset);
  return found == kCodePages.end() ? 0 : found->second;
}

// Whether a byte of a double-byte code page starts a character whose second
// byte follows; that byte may be "{", "}" or "\", which are then no RTF.
bool IsLeadByte(int codePage, unsigned char byte) {
  switch (codePage) {
    case 932:
      return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950:
      return byte >= 0x81 && byte <= 0xFE;
    case 1361:
      return (byte >= 0x84 && byte <= 0xD3) || (byte >= 0xD8 && byte <= 0xF9);
    default:
      return false;
  }
}

// How a font's bytes are read: by a code page, as Adobe's Symbol font, or
// as another symbol font (Wingdings and the like), whose characters Word
// itself writes as U+F000 and the byte: private use, the font's own.
enum class FontKind { kCodePage, kSymbol, kOtherSymbols };

bool IsSymbolFontName(std::string name) {
  while (!name.empty() && name.back() == ' ') name.pop_back();
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return name == "symbol" || name == "symbol mt" || name == "symbolmt";
}

// Symbols that RTF writes as control words.
const std::map<std::string, char16_t>& Symbols() {
  static const std::map<std::string, char16_t> kSymbols = {
      {"bullet", 0x2022},  {"emdash", 0x2014},    {"endash", 0x2013},    {"lquote", 0x2018},
      {"rquote", 0x2019},  {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003},
      {"enspace", 0x2002}, {"qmspace", 0x2005},   {"zwj", 0x200D},       {"zwnj", 0x200C}};
  return kSymbols;
}

// A UTF-16 code unit in UTF-8; a surrogate, which cannot stand alone, as
// U+FFFD.
std::string Utf8(char32_t code) {
  std::string out;
  AppendUtf8(code, out);
  return out;
}

enum class Destination { kText, kFontTable, kColorTable, kFieldInstruction, kSkip };

// What a group sets; a closing brace restores the enclosing group's state.
struct GroupState {
  Destination destination = Destination::kText;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int halfPoints = 24;
  int color = 0;
  int font = -1;
  int unicodeSkip = 1;
  bool hidden = false;      // "\v": text that is not shown
  bool starred = false;     // "{\*": the word that follows, unknown, is a destination to skip
  bool fieldDrawn = false;  // the field's instruction gave its text: its result repeats it
};

bool IsSkippedDestination(const std::string& word) {
  static const char* const kSkipped[] = {"info",
                                         "pict",
                                         "stylesheet",
                                         "header",
                                         "headerl",
                                         "headerr",
                                         "headerf",
                                         "footer",
                                         "footerl",
                                         "footerr",
                                         "footerf",
                                         "object",
                                         "footnote",
                                         "themedata",
                                         "colorschememapping",
                                         "latentstyles",
                                         "datastore",
                                         "listtable",
                                         "listoverridetable",
                                         "revtbl",
                                         "rsidtbl",
                                         "xmlnstbl",
                                         "filetbl"};
  return std::find(std::begin(kSkipped), std::end(kSkipped), word) != std::end(kSkipped);
}

class RtfReader {
 public:
  RtfReader(std::string_view bytes, RtfSink& sink) : in_(bytes), sink_(sink) {}

  bool Read();

 private:
  bool ReadControl();
  bool TakesTrailByte(char c);
  void EndFieldInstruction();
  void ApplyWord(const std::string& word, bool hasParameter, long parameter);
  bool ApplyDocumentWord(const std::string& word, long parameter);
  void AddByte(char byte);
  void AddText(const std::string& text);
  void AddUnit(char16_t unit);
  void BeforeText();
  void Flush();
  RtfFormat Format() const;
  std::string Charset();
  int Font() const;
  int CodePage() const;
  FontKind KindOfFont() const;
  FontKind FontKindOf(int font) const;
  std::string Decoded(const std::string& bytes);

  GroupState& State() { return states_.back(); }

  std::string_view in_;
  size_t at_ = 0;
  RtfSink& sink_;
  std::vector<GroupState> states_;
  std::string pending_;  // text bytes not yet decoded, all in the current format
  int codePage_ = kWesternCodePage;
  int defaultFont_ = -1;
  std::map<int, int> fontCharsets_;
  std::map<int, std::string> fontNames_;
  mutable std::map<int, FontKind> fontKinds_;  // of the fonts met since the table last changed
  std::map<int, bool> knownCodePages_;         // which code pages iconv can read
  int pendingBreaks_ = 0;                      // paragraph breaks not yet made
  bool cellEnded_ = false;                     // a table cell ended: a tab before more text
  int fontBeingDefined_ = -1;
  std::vector<std::optional<RtfColor>> colors_;
  RtfColor colorBeingDefined_;
  bool colorStarted_ = false;
  size_t groupOpenedAt_ = 0;    // where the text of the innermost group starts
  int toSkip_ = 0;              // fallback characters after a \uN still to drop
  char16_t highSurrogate_ = 0;  // the first half of a \uN pair
  bool awaitingTrail_ = false;  // the last byte began a double-byte character
  std::string instruction_;     // a field's instruction, as it is read
};

bool RtfReader::Read() {
  if (!in_.starts_with("{\\rtf")) return false;
  while (at_ < in_.size()) {
    char c = in_[at_++];
    if (TakesTrailByte(c)) {
      AddByte(c);
    } else if (c == '{') {
      Flush();
      if (states_.size() >= kMaxDepth) return false;
      states_.push_back(states_.empty() ? GroupState{} : State());
      State().starred = false;
      groupOpenedAt_ = at_;
      toSkip_ = 0;
    } else if (c == '}') {
      Flush();
      if (states_.empty()) return false;
      if (State().destination == Destination::kFontTable) fontBeingDefined_ = -1;
      GroupState closed = State();
      states_.pop_back();
      toSkip_ = 0;
      if (closed.destination == Destination::kFieldInstruction &&
          (states_.empty() || State().destination != Destination::kFieldInstruction)) {
        EndFieldInstruction();
      }
      if (states_.empty()) {
        // A stray "}" that some writers leave closes the document early:
        // when the document's own last "}" is still to come, the text up to
        // it is still the document's.
        if (in_.find('}', at_) == std::string_view::npos) return true;
        states_.push_back(closed);
      }
    } else if (c == '\\') {
      if (!ReadControl()) return false;
    } else if (c != '\r' && c != '\n') {
      AddByte(c);
    }
  }
  return false;  // the outermost group never closed
}

// The second byte of a double-byte character, when writers leave it as it
// is: a "{", "}" or "\" there is no RTF. A backslash that starts an escape
// ("\'7b", "\{", "\\") or a control word is RTF still.
bool RtfReader::TakesTrailByte(char c) {
  if (!awaitingTrail_ || (c != '{' && c != '}' && c != '\\')) return false;
  if (c != '\\' || at_ >= in_.size()) return true;
  char next = in_[at_];
  return next != '\'' && next != '{' && next != '}' && next != '\\' &&
         !std::isalpha(static_cast<unsigned char>(next));
}

// The text an EQ field's instruction draws (ruby, fractions) stands for the
// field; other fields show their result.
void RtfReader::EndFieldInstruction() {
  std::optional<std::string> text = EquationText(instruction_);
  instruction_.clear();
  if (!text || states_.empty()) return;
  State().fieldDrawn = true;
  AddText(*text);
}

bool RtfReader::ReadControl() {
  if (at_ >= in_.size()) return false;
  char c = in_[at_];
  if (!std::isalpha(static_cast<unsigned char>(c))) {
    ++at_;
    // A control symbol can be the fallback of a \uN (but \'xx counts as the
    // byte it stands for, below).
    if (c != '\'' && toSkip_ > 0) {
      --toSkip_;
      return true;
    }
    switch (c) {
      case '\'': {
        if (at_ + 2 > in_.size()) return false;
        bool ok = false;
        int value = 0;
        for (char digit : in_.substr(at_, 2)) {
          ok = std::isxdigit(static_cast<unsigned char>(digit));
          if (!ok) return false;
          value = value * 16 + (std::isdigit(static_cast<unsigned char>(digit))
                                    ? digit - '0'
                                    : std::tolower(static_cast<unsigned char>(digit)) - 'a' + 10);
        }
        at_ += 2;
        AddByte(static_cast<char>(value));
        return true;
      }
      case '*':
        // Only "{\*\word" marks a destination: a star inside a group (some
        // writers put "\*\cs7" before a run's text) leaves the text shown.
        State().starred = at_ == groupOpenedAt_ + 2;
        return true;
      case '~':
        AddText(Utf8(0x00A0));
        return true;
      case '_':
        AddText("-");
        return true;
      case '\r':
      case '\n':
        ApplyWord("par", false, 0);
        return true;
      case '\\':
      case '{':
      case '}':
        AddByte(c);
        return true;
      default:
        return true;  // other control symbols carry nothing to show
    }
  }
  size_t start = at_;
  while (at_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[at_]))) ++at_;
  if (at_ - start > kMaxWordLength) return false;
  std::string word(in_.substr(start, at_ - start));
  bool negative = at_ < in_.size() && in_[at_] == '-';
  if (negative) ++at_;
  size_t digitsStart = at_;
  long parameter = 0;
  while (at_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[at_]))) {
    // Longer numbers are not RTF; they are cut, never overflowed.
    if (at_ - digitsStart < kMaxDigits) parameter = parameter * 10 + (in_[at_] - '0');
    ++at_;
  }
  bool hasParameter = at_ > digitsStart;
  if (negative) parameter = -parameter;
  if (at_ < in_.size() && in_[at_] == ' ') ++at_;
  if (word == "bin") {
    // Binary data: that many bytes, whatever they are, belong to the word.
    at_ += std::min(static_cast<size_t>(std::max(parameter, 0L)), in_.size() - at_);
    return true;
  }
  ApplyWord(word, hasParameter, parameter);
  return true;
}

void RtfReader::ApplyWord(const std::string& word, bool hasParameter, long parameter) {
  GroupState& state = State();
  auto flag = [&](bool& target) {
    Flush();
    target = !hasParameter || parameter != 0;
  };
  if (state.destination == Destination::kSkip) return;
  // A control word can be the fallback of a \uN: it counts as one character.
  if (toSkip_ > 0 && word != "u") {
    --toSkip_;
    return;
  }
  if (word == "fonttbl") {
    state.destination = Destination::kFontTable;
  } else if (word == "colortbl") {
    state.destination = Destination::kColorTable;
    colors_.clear();
  } else if (word == "fldinst" && state.destination == Destination::kText) {
    Flush();
    state.destination = Destination::kFieldInstruction;
    state.starred = false;
    instruction_.clear();
  } else if (word == "fldrslt" && state.fieldDrawn) {
    state.destination = Destination::kSkip;
  } else if (IsSkippedDestination(word) || std::exchange(state.starred, false)) {
    state.destination = Destination::kSkip;
  } else if (state.destination == Destination::kFontTable) {
    if (word == "f") fontBeingDefined_ = static_cast<int>(parameter);
    if (word == "fcharset" && fontBeingDefined_ >= 0) {
      fontCharsets_[fontBeingDefined_] = static_cast<int>(parameter);
      fontKinds_.clear();
    }
  } else if (state.destination == Destination::kColorTable) {
    int value = static_cast<int>(std::clamp(parameter, 0L, 255L));
    colorStarted_ = true;
    if (word == "red") colorBeingDefined_.red = value;
    if (word == "green") colorBeingDefined_.green = value;
    if (word == "blue") colorBeingDefined_.blue = value;
  } else if (ApplyDocumentWord(word, parameter)) {
    return;
  } else if (word == "par" || word == "page" || word == "sect") {
    Flush();
    ++pendingBreaks_;
  } else if (word == "cell") {
    // The paragraph that ends a cell is no line of its own.
    Flush();
    pendingBreaks_ = 0;
    cellEnded_ = true;
  } else if (word == "row") {
    Flush();
    cellEnded_ = false;
    pendingBreaks_ = 1;
  } else if (Symbols().contains(word)) {
    AddText(Utf8(Symbols().at(word)));
  } else if (word == "v") {
    flag(state.hidden);
  } else if (word == "line") {
    AddText(Utf8(0x2028));
  } else if (word == "tab") {
    AddText("\t");
  } else if (word == "b") {
    flag(state.bold);
  } else if (word == "i") {
    flag(state.italic);
  } else if (word == "ul") {
    flag(state.underline);
  } else if (word == "ulnone") {
    Flush();
    state.underline = false;
  } else if (word == "plain") {
    Flush();
    state.bold = state.italic = state.underline = state.hidden = false;
    state.halfPoints = 24;
  } else if (word == "fs") {
    Flush();
    state.halfPoints = static_cast<int>(std::clamp(parameter, 2L, 2000L));
  } else if (word == "cf") {
    Flush();
    state.color = static_cast<int>(parameter);
  } else if (word == "f") {
    Flush();
    state.font = static_cast<int>(parameter);
  } else if (word == "uc") {
    state.unicodeSkip = static_cast<int>(std::clamp(parameter, 0L, 10L));
  } else if (word == "u") {
    long code = parameter < 0 ? parameter + 65536 : parameter;
    AddUnit(static_cast<char16_t>(std::clamp(code, 0L, 65535L)));
    toSkip_ = state.unicodeSkip;
  }
}

// Words that set something for the whole document.
bool RtfReader::ApplyDocumentWord(const std::string& word, long parameter) {
  if (word == "ansicpg") {
    codePage_ = static_cast<int>(parameter);
  } else if (word == "mac" || word == "pc" || word == "pca") {
    codePage_ = word == "mac" ? 10000 : word == "pc" ? 437 : 850;
  } else if (word == "deff") {
    defaultFont_ = static_cast<int>(parameter);
  } else {
    return false;
  }
  return true;
}

void RtfReader::AddByte(char byte) {
  if (toSkip_ > 0) {
    --toSkip_;
    return;
  }
  switch (State().destination) {
    case Destination::kText:
      if (State().hidden) break;
      if (pending_.empty()) BeforeText();
      [[fallthrough]];
    case Destination::kFieldInstruction:
      pending_ += byte;
      awaitingTrail_ = !awaitingTrail_ && KindOfFont() == FontKind::kCodePage &&
                       IsLeadByte(CodePage(), static_cast<unsigned char>(byte));
      break;
    case Destination::kColorTable:
      if (byte == ';') {
        colors_.push_back(colorStarted_ ? std::optional(colorBeingDefined_) : std::nullopt);
        colorBeingDefined_ = RtfColor{};
        colorStarted_ = false;
      }
      break;
    case Destination::kFontTable:
      // The font's name, up to its ";".
      if (fontBeingDefined_ < 0) break;
      if (byte == ';') {
        fontBeingDefined_ = -1;
      } else {
        fontNames_[fontBeingDefined_] += byte;
        fontKinds_.clear();
      }
      break;
    case Destination::kSkip:
      break;
  }
}

void RtfReader::AddText(const std::string& text) {
  if (State().destination == Destination::kFieldInstruction) {
    Flush();
    instruction_ += text;
    return;
  }
  if (State().destination != Destination::kText || State().hidden) return;
  Flush();
  BeforeText();
  sink_.Text(text, Format());
}

// A \uN: UTF-16, so a character beyond the BMP comes as a surrogate pair.
void RtfReader::AddUnit(char16_t unit) {
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    highSurrogate_ = unit;
    return;
  }
  char32_t code = unit;
  // Word writes a Symbol font's characters as U+F000 and the byte.
  if (unit >= 0xF020 && unit <= 0xF0FF && KindOfFont() == FontKind::kSymbol) {
    code = SymbolCharacter(static_cast<unsigned char>(unit - 0xF000));
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF && highSurrogate_ != 0) {
    code = 0x10000 + ((char32_t{highSurrogate_} - 0xD800) << 10) + (unit - 0xDC00);
  }
  highSurrogate_ = 0;
  AddText(Utf8(code));
}

// Paragraph breaks are made when text follows them, so that a table cell's
// last paragraph makes none; the cells of a row stand apart by tabs.
void RtfReader::BeforeText() {
  for (; pendingBreaks_ > 0; --pendingBreaks_) sink_.Paragraph();
  if (!cellEnded_) return;
  cellEnded_ = false;
  sink_.Text("\t", Format());
}

void RtfReader::Flush() {
  awaitingTrail_ = false;
  if (pending_.empty()) return;
  std::string text = Decoded(pending_);
  pending_.clear();
  if (State().destination == Destination::kFieldInstruction) {
    instruction_ += text;
  } else {
    sink_.Text(text, Format());
  }
}

std::string RtfReader::Decoded(const std::string& bytes) {
  FontKind kind = KindOfFont();
  if (kind == FontKind::kCodePage) {
    return DecodeToUtf8(bytes, Charset().c_str(), false).value_or("");
  }
  std::string text;
  for (char byte : bytes) {
    auto code = static_cast<unsigned char>(byte);
    if (kind == FontKind::kOtherSymbols) {
      AppendUtf8(0xF000 + code, text);
    } else if (char32_t symbol = SymbolCharacter(code); symbol != 0) {
      AppendUtf8(symbol, text);
    }
  }
  return text;
}

int RtfReader::Font() const {
  return states_.back().font >= 0 ? states_.back().font : defaultFont_;
}

FontKind RtfReader::KindOfFont() const {
  auto known = fontKinds_.find(Font());
  if (known != fontKinds_.end()) return known->second;
  return fontKinds_[Font()] = FontKindOf(Font());
}

FontKind RtfReader::FontKindOf(int font) const {
  auto name = fontNames_.find(font);
  if (name != fontNames_.end() && IsSymbolFontName(name->second)) return FontKind::kSymbol;
  auto charset = fontCharsets_.find(font);
  if (charset == fontCharsets_.end() || charset->second != kSymbolCharset) {
    return FontKind::kCodePage;
  }
  return name == fontNames_.end() || name->second.empty() ? FontKind::kSymbol
                                                          : FontKind::kOtherSymbols;
}

// The code page of the current font's character set; a font without one,
// or with the default set, follows the document's code page.
int RtfReader::CodePage() const {
  auto font = fontCharsets_.find(Font());
  int charset = font == fontCharsets_.end() ? kDefaultCharset : font->second;
  int codePage = CodePageOfCharset(charset);
  return codePage == 0 ? codePage_ : codePage;
}

// The iconv name of the current font's code page; Western where iconv knows
// none.
std::string RtfReader::Charset() {
  int codePage = CodePage();
  auto known = knownCodePages_.find(codePage);
  if (known == knownCodePages_.end()) {
    bool ok = DecodeToUtf8({}, IconvName(codePage).c_str(), true).has_value();
    known = knownCodePages_.emplace(codePage, ok).first;
  }
  if (!known->second) codePage = kWesternCodePage;
  return IconvName(codePage);
}

RtfFormat RtfReader::Format() const {
  const GroupState& state = states_.back();
  RtfFormat format;
  format.bold = state.bold;
  format.italic = state.italic;
  format.underline = state.underline;
  format.halfPoints = state.halfPoints;
  if (state.color > 0 && state.color < static_cast<int>(colors_.size())) {
    format.color = colors_[static_cast<size_t>(state.color)];
  }
  return format;
}

}  // namespace

bool ReadRtf(std::string_view bytes, RtfSink& sink) { return RtfReader(bytes, sink).Read(); }

std::vector<std::string> RtfCharsets() {
  std::vector<std::string> charsets;
  for (const auto& [charset, codePage] : kCodePages) charsets.push_back(IconvName(codePage));
  charsets.push_back(IconvName(850));  // \pca
  return charsets;
}
