// SPDX-License-Identifier: MIT
#include "conversion/records/record_maker.h"

#include "conversion/records/convert_mail.h"

// Passes the bytes on as one view, which holds only during the call, while bytes keeps the data.
void DirectRecordMaker::AppendRecord(const std::string& name, FileBytes bytes, LineList& out) {
  ConvertMailText(name, std::string_view(bytes.data.get(), bytes.size), options_, out);
}
