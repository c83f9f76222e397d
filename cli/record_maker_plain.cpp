// SPDX-License-Identifier: MIT
#include "cli/record_maker_choice.h"
#include "cli/translation.h"

// This build copies the mails' bytes only: asked to decode, it says so
// rather than write records the user did not ask for.
std::unique_ptr<RecordMaker> RecordMakerFor(const CommandLine& line) {
  if (line.decode) throw UsageError(_("--decode is not in this build"));
  return std::make_unique<DirectRecordMaker>(line.options);
}

std::string BuildNotes() {
  return _("This build does not decode mails or read attached documents.\n");
}
