// SPDX-License-Identifier: MIT
#include <stdexcept>

#include "cli/record_maker_choice.h"
#include "cli/translation.h"
#include "mime/decoding_record_maker.h"
#include "outlook/outlook_record_maker.h"

namespace {

std::unique_ptr<RecordMaker> MailRecordMaker(const CommandLine& line) {
  if (!line.decode) return std::make_unique<DirectRecordMaker>(line.options);
  try {
    return DecodingRecordMaker(line.options, line.charset, {});
  } catch (const std::invalid_argument& error) {
    throw UsageError(error.what());
  }
}

}  // namespace

// Windows decodes and reads Outlook's .msg files as Linux does, but has no
// confined reader of attached documents yet: asked for their text, it says
// so rather than write records without it.
std::unique_ptr<RecordMaker> RecordMakerFor(const CommandLine& line) {
  if (line.attachmentText) throw UsageError(_("--attachment-text is not in this build"));
  return std::make_unique<OutlookRecordMaker>(MailRecordMaker(line));
}

std::string BuildNotes() { return _("This build does not read attached documents.\n"); }
