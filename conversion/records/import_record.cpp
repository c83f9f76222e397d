// SPDX-License-Identifier: MIT
#include "conversion/records/import_record.h"

// Lays out a record as head, body and tail; both ends can also be appended alone, around a
// streamed body.
void ImportRecord::AppendTo(const LineList& body, LineList& out) const {
  AppendHeadTo(out);
  out.AppendAll(body);
  AppendTailTo(out);
}

void ImportRecord::AppendHeadTo(LineList& out) const {
  out.Append("#S");
  for (std::string_view line : keywordLines) out.Append({"#K", line});
  // A subject present but empty still gives a bare "#T" line.
  if (subject) out.Append({"#T", *subject});
  out.Append({"#W", width});
  if (!fileName.empty()) out.Append({"#F", fileName});
}

void ImportRecord::AppendTailTo(LineList& out) const {
  out.Append("#E");
  out.Append("");
}
