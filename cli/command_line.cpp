// SPDX-License-Identifier: MIT
#include "cli/command_line.h"

#include "cli/translation.h"

#include <getopt.h>
#include <algorithm>
#include <cctype>
#include <string_view>

// Turns the argument words into a CommandLine, or throws UsageError at the first thing wrong.
// ParseCommandLine runs getopt_long over a copy of the words; kOptions gives each long option the
// value its switch tests, a short option's letter or a LongOnly number. SetKeywords and TextLimit
// check the values that have a form of their own, and OptionProblem words a refusal from what
// getopt leaves in optopt and optind. Rules between options are checked only after the loop, so
// the order they are given in does not matter there.
std::string VersionText() {
  return "mail2ren (quelta-letter) " MAIL2REN_VERSION
         "\n"
         "Copyright (C) 2026 The quelta-letter authors\n" +
         std::string(_("License MIT: <https://spdx.org/licenses/MIT.html>.\n"
                       "This is free software: you are free to change and redistribute it.\n"
                       "There is NO WARRANTY, to the extent permitted by law.\n"));
}

namespace {

std::string Lower(std::string text) {
  // tolower is defined only for unsigned char values and EOF; a char past 0x7F may be negative.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The list replaces the whole set: fields not named are off, the defaults too, and a second -k
// starts afresh.
void SetKeywords(const std::string& list, ConversionOptions& options) {
  options.includeFrom = options.includeTo = options.includeDate = false;
  options.includeReplyTo = options.includeCc = false;
  size_t start = 0;
  // With "from,cc" the start goes 0, 5, 8 and the loop ends past size 7. Start may equal the size,
  // after a last comma or for an empty list; that gives one empty field, which is skipped.
  while (start <= list.size()) {
    size_t comma = std::min(list.find(',', start), list.size());
    std::string field = Lower(list.substr(start, comma - start));
    start = comma + 1;
    if (field.empty()) continue;
    if (field == "from") {
      options.includeFrom = true;
    } else if (field == "to") {
      options.includeTo = true;
    } else if (field == "date") {
      options.includeDate = true;
    } else if (field == "reply-to") {
      options.includeReplyTo = true;
    } else if (field == "cc") {
      options.includeCc = true;
    } else {
      throw UsageError(
          Filled(_("unknown keyword field '%s' (from, to, date, reply-to, cc)"), field));
    }
  }
}

// Numbered from 256, past every one-byte letter, so that none can be taken for a short option or
// for getopt's '?'.
enum LongOnly {
  kNoFileName = 256,
  kMbox,
  kDecode,
  kCharset,
  kAttachmentText,
  kAttachmentTextLimit,
  kVersionOption
};

// Text limits past a gigabyte are refused: the text is held whole.
constexpr size_t kMaxTextLimit = size_t{1} << 30;

size_t TextLimit(const std::string& text) {
  size_t limit = 0;
  // Ten digits at most keep stoull from throwing out of range, and digits alone keep out the sign
  // and the leading spaces it would accept. Text that fails leaves limit at 0, which is refused
  // just as a given 0 is.
  bool digits =
      !text.empty() && text.size() <= 10 &&
      std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
  if (digits) limit = std::stoull(text);
  if (limit == 0 || limit > kMaxTextLimit) {
    throw UsageError(Filled(_("invalid text limit '%s' (bytes, 1 to 1073741824)"), text));
  }
  return limit;
}

// The null flag field makes getopt_long return the last field. The row without a name ends the
// table, for getopt_long and for the loops below.
const option kOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"keywords", required_argument, nullptr, 'k'},
    {"width", required_argument, nullptr, 'w'},
    {"no-file-name", no_argument, nullptr, kNoFileName},
    {"files-from", required_argument, nullptr, 'T'},
    {"null", no_argument, nullptr, '0'},
    {"recursive", no_argument, nullptr, 'r'},
    {"mbox", no_argument, nullptr, kMbox},
    {"decode", no_argument, nullptr, kDecode},
    {"charset", required_argument, nullptr, kCharset},
    {"attachment-text", no_argument, nullptr, kAttachmentText},
    {"attachment-text-limit", required_argument, nullptr, kAttachmentTextLimit},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersionOption},
    {nullptr, 0, nullptr, 0},
};

const option* OptionWithValue(int value) {
  for (const option* known = kOptions; known->name != nullptr; ++known) {
    if (known->val == value) return known;
  }
  return nullptr;
}

// What getopt_long refused, in getopt's own words but from our catalogue:
// the C library speaks its own language, or none. optopt holds the short
// option, or the value of the long option met, or 0 for a long option
// unknown or ambiguous, which getopt has then passed (optind).
std::string OptionProblem(char* const* argv, int argc) {
  if (optopt == 0) {
    std::string_view word = argv[optind - 1];
    // For "--n=1" the '=' is at 3, so the name is one character, "n". Without '=' the count is
    // npos - 2, still past any word, and substr stops at the end.
    std::string_view name = word.substr(2, word.find('=') - 2);
    // getopt_long takes a prefix of one option: one of several is ambiguous.
    std::string possibilities;
    for (const option* known = kOptions; known->name != nullptr; ++known) {
      // So "--n" lists '--no-file-name' and '--null'; a name that begins no option leaves the list
      // empty and is unrecognized.
      if (std::string_view(known->name).starts_with(name)) {
        possibilities += " '--" + std::string(known->name) + "'";
      }
    }
    if (!possibilities.empty()) {
      return Filled(_("option '%s' is ambiguous; possibilities:"), std::string(word)) +
             possibilities;
    }
    return Filled(_("unrecognized option '%s'"), std::string(word));
  }
  const option* known = OptionWithValue(optopt);
  if (known == nullptr) return Filled(_("invalid option -- '%s'"), std::string(1, optopt));
  std::string longName = std::string("--") + known->name;
  // An option known to take no argument can be refused only for having been given one, as in
  // "--mbox=x".
  if (known->has_arg == no_argument) {
    return Filled(_("option '%s' doesn't allow an argument"), longName);
  }
  // An argument is missing only after the last word, whatever order
  // getopt_long has put the words in.
  if (std::string_view(argv[argc - 1]).starts_with("--")) {
    return Filled(_("option '%s' requires an argument"), longName);
  }
  // Both -o and --output leave 'o' in optopt, so the last word's spelling tells which was written;
  // "-qo" comes here as well.
  return Filled(_("option requires an argument -- '%s'"), std::string(1, optopt));
}

}  // namespace

// Works on its own copy because getopt_long reorders the pointers it is given. The scan state is
// getopt's globals: optind at 0 makes glibc start afresh, so this may be called again, but not
// from two threads at once.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  std::vector<std::string> words{"mail2ren"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of words, which must not grow or change from here on.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  CommandLine line;
  // The charset and the limit have defaults, so their values cannot show whether the user gave
  // them; these flags can.
  bool charsetGiven = false;
  bool limitGiven = false;
  // Its own messages would not be in the user's language: OptionProblem
  // says them.
  optind = 0;
  opterr = 0;
  int argc = static_cast<int>(words.size());
  for (int option;
       (option = getopt_long(argc, argv.data(), "o:k:w:T:0rqh", kOptions, nullptr)) != -1;) {
    switch (option) {
      case 'o':
        line.output = optarg;
        // Refused at once, since an empty output later means that no -o was given.
        if (line.output.empty()) throw UsageError(_("the output path is empty"));
        break;
      case 'k':
        SetKeywords(optarg, line.options);
        break;
      case 'w':
        line.options.widthText = optarg;
        break;
      case kNoFileName:
        line.options.recordFileName = false;
        break;
      case 'T':
        // Lists add up, in the order given, where a repeated -o or -w replaces the earlier value.
        line.lists.push_back(optarg);
        break;
      case '0':
        line.nulLists = true;
        break;
      case 'r':
        line.inputs.recursive = true;
        break;
      case kMbox:
        line.inputs.mbox = true;
        break;
      case kDecode:
        line.decode = true;
        break;
      case kCharset:
        line.charset = optarg;
        charsetGiven = true;
        break;
      case kAttachmentText:
        line.attachmentText = true;
        break;
      case kAttachmentTextLimit:
        line.attachmentTextLimit = TextLimit(optarg);
        limitGiven = true;
        break;
      case 'q':
        line.quiet = true;
        break;
      case 'h':
        // Only noted, so the words after it are still parsed: a wrong option there still throws,
        // and of --help and --version the last one counts.
        line.action = CommandLine::Action::kHelp;
        break;
      case kVersionOption:
        line.action = CommandLine::Action::kVersion;
        break;
      // getopt_long returns '?' for an unknown option and for a missing argument alike;
      // OptionProblem tells them apart.
      default:
        throw UsageError(OptionProblem(argv.data(), argc));
    }
  }
  // getopt_long has moved the operands behind the options.
  for (int i = optind; i < argc; ++i) line.mails.emplace_back(argv[static_cast<size_t>(i)]);
  // Help and version need neither output nor mails, so they leave before the checks.
  if (line.action != CommandLine::Action::kConvert) return line;
  if (!line.decode && charsetGiven) throw UsageError(_("--charset works only with --decode"));
  if (!line.decode && line.attachmentText) {
    throw UsageError(_("--attachment-text works only with --decode"));
  }
  // The check above has tied --attachment-text to --decode, so a limit that passes here has both.
  if (!line.attachmentText && limitGiven) {
    throw UsageError(_("--attachment-text-limit works only with --attachment-text"));
  }
  if (line.output.empty()) throw UsageError(_("no output file: give one with -o"));
  // A list is enough here although it may turn out empty: it is not read yet, and Convert checks
  // again once it is.
  if (line.mails.empty() && line.lists.empty()) throw UsageError(_("no mail files given"));
  return line;
}
