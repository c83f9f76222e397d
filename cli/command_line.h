// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "conversion/inputs/mail_inputs.h"
#include "conversion/records/conversion_options.h"

// What the mail2ren command line asks for.
struct CommandLine {
  enum class Action { kConvert, kHelp, kVersion };
  Action action = Action::kConvert;
  ConversionOptions options;
  std::string output;
  std::vector<std::string> mails;
  std::vector<std::string> lists;  // files naming more mails, one a line; "-" is standard input
  bool nulLists = false;           // list entries end with NUL
  InputOptions inputs;             // how folders and files are read
  bool decode = false;             // MIME-decoded records
  std::string charset = "CP932";   // the output charset when decoding
  bool attachmentText = false;     // attachments' words after their lines
  size_t attachmentTextLimit = size_t{1} << 20;  // bytes of text per attachment
  bool quiet = false;
};

// A command line that cannot be carried out; what() says why.
class UsageError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name. Throws UsageError.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The usage text shown by --help and after a usage error.
extern const char* const kUsage;
// The text of --version: name, version, copyright and license, the license
// in the user's language.
std::string VersionText();
