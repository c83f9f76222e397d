// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "conversion/platform/file_system.h"

// One input the messages come from: a file holding one message, or an mbox.
struct MailInput {
  std::string path;
  bool mbox = false;
  // Met while walking a folder rather than named by the user: an mbox that
  // turns out to be none is skipped instead of failing the run.
  bool found = false;
};

// How folder and file arguments are read.
struct InputOptions {
  bool recursive = false;  // folders that are not maildirs give every file below
  bool mbox = false;       // every file is an mbox
  // The output file, when it already exists: never read as a mail found in a
  // folder, and refused as an input named by the user.
  // Files met while walking that begin with an mbox separator line are mboxes.
  bool mboxByFirstLine = false;
  // An input named that is the output is read before the output replaces it,
  // as the window always did, instead of being refused.
  bool outputMayBeNamed = false;
  std::optional<FileId> output;
  std::string outputPath;  // as the user named it, for messages
  // An output found in a folder is skipped only when it is an earlier import
  // text; a mail there (-o Inbox for -o Inbox.ren) is refused, not replaced.
  bool outputIsImportText = true;
};

// The inputs a folder given as an argument stands for, each store read as
// its program lays it out:
// - a maildir (a folder holding cur/ or new/ of its own) gives its message
//   files, new/ then cur/, each by name; without options.recursive that is
//   all (a Maildir++ root gives its own messages, not its dot-folders');
// - with options.recursive every folder below is walked: maildirs nested in
//   maildirs, Maildir++ dot-folders (".Sent") of a maildir, KMail's
//   ".NAME.directory" folders, and any other folder, whose files are mails
//   (mboxes with options.mbox); numbered files (MH) come first in their
//   folder, in numeric order. Stores come in byte order of their paths.
// Dot-files and other dot-folders, tmp/, a maildir's own files (control and
// index files), symbolic links inside the folder and the output file are
// skipped; with options.mbox so are index and summary files (*.msf, *.dat,
// *.json, *.html). Throws InputOpenError for a folder that cannot be read,
// and for one that is neither a maildir nor read with options.recursive.
// When *stop turns true the listing ends at once, with part of the inputs.
std::vector<MailInput> ListFolder(const std::string& folder, const InputOptions& options,
                                  const std::atomic<bool>* stop = nullptr);
