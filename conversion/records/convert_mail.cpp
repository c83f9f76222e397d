// SPDX-License-Identifier: MIT
#include "conversion/records/convert_mail.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "conversion/platform/file_system.h"
#include "conversion/records/import_record.h"
#include "conversion/records/record_fields.h"
#include "conversion/records/split_lines.h"

namespace {

constexpr char kEndOfFileMark = '\x1a';

// The first line of the whole mail that begins with prefix.
std::optional<std::string_view> FirstLineWith(const LineList& lines, std::string_view prefix) {
  for (size_t i = 0; i < lines.Count(); ++i) {
    if (lines[i].starts_with(prefix)) return lines[i];
  }
  return std::nullopt;
}

// The record's lines before the body; firstLineWith(prefix) finds the first
// line of the mail that begins with prefix.
template <class FirstLineWithPrefix>
ImportRecord RecordHead(std::string_view path, const ConversionOptions& options,
                        FirstLineWithPrefix firstLineWith) {
  ImportRecord record;
  for (const auto& [prefix, wanted] : KeywordFields(options)) {
    if (!wanted) continue;
    std::optional<std::string_view> line = firstLineWith(prefix);
    if (!line) continue;
    record.keywordLines.push_back(*line);
    // The subject line comes from the same line as the Subject keyword.
    if (prefix == kSubjectPrefix) record.subject = line->substr(kSubjectPrefix.size());
  }
  record.width = options.widthText.empty() ? "76" : OneLine(TextInRecord(options.widthText));
  if (options.recordFileName) record.fileName = OneLine(TextInRecord(FileNameOf(path)));
  return record;
}

// A line that begins with "#" gets a space in front; then the first 0x1A byte
// goes. A line that only then begins with "#" gets the space as well. Calls
// rebuild(space, before, after) when the line changes, keep() when it does
// not, so that a line is rebuilt once however long it is.
template <class Rebuild, class Keep>
void Escape(std::string_view line, bool markPossible, Rebuild rebuild, Keep keep) {
  bool space = line.starts_with('#');
  size_t mark = markPossible ? line.find(kEndOfFileMark) : std::string_view::npos;
  if (!space && mark == std::string_view::npos) {
    keep();
    return;
  }
  std::string_view before = line.substr(0, mark);
  std::string_view after =
      mark == std::string_view::npos ? std::string_view() : line.substr(mark + 1);
  if (!space) space = before.empty() && after.starts_with('#');
  rebuild(space ? std::string_view(" ") : std::string_view(), before, after);
}

void EscapeLine(LineList& lines, size_t index, bool markPossible) {
  Escape(
      lines[index], markPossible,
      [&](std::string_view space, std::string_view before, std::string_view after) {
        lines.Replace(index, {space, before, after});
      },
      [] {});
}

}  // namespace

void EscapeBody(LineList& mailLines) {
  bool markPossible = mailLines.MayContain(kEndOfFileMark);
  for (size_t i = 0; i < mailLines.Count(); ++i) EscapeLine(mailLines, i, markPossible);
}

void ConvertMail(std::string_view path, LineList& mailLines, const ConversionOptions& options,
                 LineList& outputLines) {
  ImportRecord record = RecordHead(path, options, [&mailLines](std::string_view prefix) {
    return FirstLineWith(mailLines, prefix);
  });
  EscapeBody(mailLines);
  record.AppendTo(mailLines, outputLines);
}

void ConvertMailText(std::string_view path, std::string_view text, const ConversionOptions& options,
                     LineList& outputLines) {
  // One pass finds the first line of every wanted field, and stops when all
  // are found.
  std::array<std::optional<std::string_view>, 6> found;
  const auto fields = KeywordFields(options);
  size_t missing = 0;
  for (const auto& field : fields) missing += field.second ? 1 : 0;
  ForEachLine(text, [&](std::string_view line) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].second && !found[i] && line.starts_with(fields[i].first)) {
        found[i] = line;
        --missing;
      }
    }
    return missing > 0;
  });
  ImportRecord record = RecordHead(path, options, [&](std::string_view prefix) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].first == prefix) return found[i];
    }
    return std::optional<std::string_view>();
  });
  record.AppendHeadTo(outputLines);
  bool markPossible = std::memchr(text.data(), kEndOfFileMark, text.size()) != nullptr;
  ForEachLine(text, [&](std::string_view line) {
    Escape(
        line, markPossible,
        [&](std::string_view space, std::string_view before, std::string_view after) {
          outputLines.Append({space, before, after});
        },
        [&] { outputLines.AppendBorrowed(line); });
  });
  record.AppendTailTo(outputLines);
  // The borrowed lines point into text, which the caller may free now.
  outputLines.Flush();
}
