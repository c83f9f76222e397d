// SPDX-License-Identifier: MIT
#include "cli/command_line.h"

#include "cli/translation.h"

#include <getopt.h>
#include <algorithm>
#include <cctype>
#include <string_view>

const char* const kUsage =
    N_("Usage: mail2ren [OPTION]... -o OUTPUT MAIL|FOLDER|MBOX...\n"
       "  or:  mail2ren [OPTION]... -o OUTPUT -T LIST\n"
       "Convert mail files, one message a file, into one import text file (*.ren)\n"
       "for the Quelta full-text database.\n"
       "\n"
       "  -o, --output=OUTPUT       import text file to create or replace (required;\n"
       "                            \"-\" writes to standard output)\n"
       "  -k, --keywords=FIELDS     keyword fields besides Subject, comma-separated\n"
       "                            from from,to,date,reply-to,cc (default from,date;\n"
       "                            \"\" for none)\n"
       "  -w, --width=TEXT          characters-per-line text, as typed (default 76;\n"
       "                            empty gives 76)\n"
       "      --no-file-name        no file-name line\n"
       "  -T, --files-from=LIST     read mail paths from LIST, one a line (\"-\" for\n"
       "                            standard input), after those given as arguments\n"
       "  -0, --null                entries of the lists end with NUL, as find -print0\n"
       "                            writes them\n"
       "  -r, --recursive           walk every folder below a folder given: each\n"
       "                            maildir (Maildir++ and KMail folders, maildirs\n"
       "                            in maildirs), MH folder and other file, in byte\n"
       "                            order of the paths; with --mbox, Thunderbird's\n"
       "                            folders (index and settings files skipped)\n"
       "      --mbox                every file is an mbox of many messages;\n"
       "                            \"#F\" is then NAME:NUMBER\n"
       "      --decode              records from what the mail says: MIME decoded,\n"
       "                            header fields unfolded, text parts in the\n"
       "                            output charset, HTML as text, attachments\n"
       "                            listed\n"
       "      --charset=NAME        output charset with --decode (any iconv name\n"
       "                            that writes ASCII as ASCII; default CP932)\n"
       "      --attachment-text     with --decode, each attachment's words after its\n"
       "                            line: text and HTML attachments, PDF, Office\n"
       "                            (docx, xlsx, pptx), OpenDocument (odt, ods,\n"
       "                            odp) and RTF documents, known by their bytes;\n"
       "                            documents are read by two confined helper\n"
       "                            processes (no network, no files written, 20\n"
       "                            seconds and 1 GiB each at most); one that\n"
       "                            cannot be read gets a line saying why\n"
       "      --attachment-text-limit=BYTES\n"
       "                            text kept per attachment (default 1048576);\n"
       "                            a cut text ends with the line […]\n"
       "  -q, --quiet               no progress display\n"
       "  -h, --help                display this help and exit\n"
       "      --version             output version information and exit\n"
       "\n"
       "A folder holding cur/ or new/ is a maildir: its messages in new/, then\n"
       "cur/, each by name. Without -r a Maildir++ root (~/Maildir) gives only its\n"
       "inbox: -r reads its .Folder dot-folders too. Dot-files and tmp/ are\n"
       "skipped. Symbolic links named on the command line or in a list are\n"
       "followed; links met inside a folder, to files or folders, are not. An\n"
       "output that is one of the inputs is refused; one inside a folder read is\n"
       "skipped when it is an earlier import text, else refused. Without --decode\n"
       "the mail bytes are copied exactly as they are.\n"
       "\n"
       "Exit status: 0 when the file was written, 1 when a mail cannot be read or the\n"
       "output cannot be written (the output is then left as it was), 2 for a usage\n"
       "error.\n");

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
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

void SetKeywords(const std::string& list, ConversionOptions& options) {
  options.includeFrom = options.includeTo = options.includeDate = false;
  options.includeReplyTo = options.includeCc = false;
  size_t start = 0;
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
  bool digits =
      !text.empty() && text.size() <= 10 &&
      std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
  if (digits) limit = std::stoull(text);
  if (limit == 0 || limit > kMaxTextLimit) {
    throw UsageError(Filled(_("invalid text limit '%s' (bytes, 1 to 1073741824)"), text));
  }
  return limit;
}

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
    std::string_view name = word.substr(2, word.find('=') - 2);
    std::string possibilities;
    int count = 0;
    for (const option* known = kOptions; known->name != nullptr; ++known) {
      if (std::string_view(known->name).starts_with(name)) {
        possibilities += " '--" + std::string(known->name) + "'";
        ++count;
      }
    }
    if (count > 1) {
      return Filled(_("option '%s' is ambiguous; possibilities:"), std::string(word)) +
             possibilities;
    }
    return Filled(_("unrecognized option '%s'"), std::string(word));
  }
  const option* known = OptionWithValue(optopt);
  if (known == nullptr) return Filled(_("invalid option -- '%s'"), std::string(1, optopt));
  std::string longName = std::string("--") + known->name;
  if (known->has_arg == no_argument) {
    return Filled(_("option '%s' doesn't allow an argument"), longName);
  }
  // An argument is missing only after the last word, whatever order
  // getopt_long has put the words in.
  if (std::string_view(argv[argc - 1]).starts_with("--")) {
    return Filled(_("option '%s' requires an argument"), longName);
  }
  return Filled(_("option requires an argument -- '%s'"), std::string(1, optopt));
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  std::vector<std::string> words{"mail2ren"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  CommandLine line;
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
        line.action = CommandLine::Action::kHelp;
        break;
      case kVersionOption:
        line.action = CommandLine::Action::kVersion;
        break;
      default:
        throw UsageError(OptionProblem(argv.data(), argc));
    }
  }
  // getopt_long has moved the operands behind the options.
  for (int i = optind; i < argc; ++i) line.mails.emplace_back(argv[static_cast<size_t>(i)]);
  if (line.action != CommandLine::Action::kConvert) return line;
  if (!line.decode && charsetGiven) throw UsageError(_("--charset works only with --decode"));
  if (!line.decode && line.attachmentText) {
    throw UsageError(_("--attachment-text works only with --decode"));
  }
  if (!line.attachmentText && limitGiven) {
    throw UsageError(_("--attachment-text-limit works only with --attachment-text"));
  }
  if (line.output.empty()) throw UsageError(_("no output file: give one with -o"));
  if (line.mails.empty() && line.lists.empty()) throw UsageError(_("no mail files given"));
  return line;
}
