// SPDX-License-Identifier: MIT
#include <stdexcept>

#include "cli/record_maker_choice.h"
#include "cli/translation.h"
#include "extract/confined_extractor.h"
#include "extract/read_confinement.h"
#include "mime/decoding_record_maker.h"
#include "outlook/outlook_record_maker.h"

namespace {

std::unique_ptr<RecordMaker> MailRecordMaker(const CommandLine& line) {
  if (!line.decode) return std::make_unique<DirectRecordMaker>(line.options);
  try {
    AttachmentTextOptions attachments;
    attachments.enabled = line.attachmentText;
    attachments.limit = line.attachmentTextLimit;
    if (line.attachmentText) attachments.helper = ExtractorPath();
    return DecodingRecordMaker(line.options, line.charset, attachments);
  } catch (const std::invalid_argument& error) {
    throw UsageError(error.what());
  }
}

}  // namespace

// Outlook's .msg files become the mails they stand for before either maker
// sees them.
std::unique_ptr<RecordMaker> RecordMakerFor(const CommandLine& line) {
  return std::make_unique<OutlookRecordMaker>(MailRecordMaker(line));
}

// Whether this kernel keeps the reader of attached documents from the
// user's files.
std::string BuildNotes() {
  int landlock = LandlockVersion();
  if (landlock > 0) {
    return Filled(_("The reader of attached documents opens no file of yours (Landlock %s).\n"),
                  std::to_string(landlock));
  }
  return _(
      "This kernel has no Landlock: the reader of attached documents is kept from the "
      "network and from writing, but not from reading your files.\n");
}
