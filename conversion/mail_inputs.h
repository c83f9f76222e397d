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

// The inputs the arguments name, in order. A file stays as it is (a message
// file, or an mbox with options.mbox). A maildir (a folder holding cur/ or
// new/) gives its message files, new/ then cur/, each by name. With
// options.recursive any other folder gives every file below it, in byte
// order of the paths, maildirs below read as maildirs; without it, such a
// folder is kept, to fail as an input that cannot be opened. Dot-files and
// maildirs' tmp/ are skipped. Throws InputOpenError for a folder that cannot
// be read.
std::vector<MailInput> ListMailInputs(const std::vector<std::string>& args,
                                      const InputOptions& options);
