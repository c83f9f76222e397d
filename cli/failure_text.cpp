// SPDX-License-Identifier: MIT
#include "cli/failure_text.h"

#include "cli/local_text.h"
#include "cli/quote.h"
#include "cli/translation.h"
#include "conversion/run/messages.h"

std::string FailureText(const ConversionError& error) {
  std::string path = Quoted(error.path());
  std::string reason = ": " + error.reason();
  // The core speaks the desktop program's Japanese; here each of its texts
  // has an English name in the catalogue, whose Japanese is that same text.
  if (error.what() == messages::CannotCreate(error.path())) {
    // TRANSLATORS: %s is the output file.
    return Filled(_("cannot create %s"), path) + reason;
  }
  if (error.what() == messages::kCannotOpenInput) {
    // TRANSLATORS: %s is a mail file, folder or mbox.
    return Filled(_("cannot open %s"), path) + reason;
  }
  if (error.what() == messages::kWriteError) {
    // TRANSLATORS: %s is the output file.
    return Filled(_("error writing %s"), path) + reason;
  }
  return LocalText(error.what()) + " " + path + reason;
}
