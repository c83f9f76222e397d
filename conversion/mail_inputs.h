// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// One input the messages come from: a file holding one message, or an mbox.
struct MailInput {
  std::string path;
  bool mbox = false;
};

// How folder and file arguments are read.
struct InputOptions {
  bool recursive = false;  // folders that are not maildirs give every file below
  bool mbox = false;       // every file is an mbox
};

// The inputs a folder given as an argument stands for. A maildir (a folder
// holding cur/ or new/) gives its message files, new/ then cur/, each by
// name. With options.recursive any other folder gives every file below it,
// in byte order of the paths, maildirs below read as maildirs, the rest
// mboxes with options.mbox. Dot-files and maildirs' tmp/ are skipped, and
// symbolic links inside the folder never followed. Throws InputOpenError for a folder that cannot
// be read, and for one that is neither a maildir nor read with
// options.recursive: it is no mail.
std::vector<MailInput> ListFolder(const std::string& folder, const InputOptions& options);
