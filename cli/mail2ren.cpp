// SPDX-License-Identifier: MIT
#include "cli/mail2ren.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "cli/command_line.h"
#include "cli/failure_text.h"
#include "cli/path_list.h"
#include "cli/quote.h"
#include "cli/record_maker_choice.h"
#include "cli/terminal_progress.h"
#include "cli/translation.h"
#include "cli/wildcards.h"
#include "conversion/inputs/same_file_error.h"
#include "conversion/output/stream_output.h"
#include "conversion/platform/file_system.h"
#include "conversion/run/conversion_error.h"
#include "conversion/run/convert_mails.h"
#include "conversion/run/messages.h"

namespace {

class NoProgress : public MailProgress {
 public:
  void BeforeMail(size_t, size_t) override {}
};

int Usage(const std::string& problem) {
  if (!problem.empty()) std::cerr << "mail2ren: " << problem << "\n";
  std::cerr << _("Try 'mail2ren --help' for more information.") << "\n";
  return 2;
}

// Writes text to standard output; false, with the reason on standard error,
// when it cannot be written (a full disk, a closed pipe).
bool Print(const char* text) {
  std::cout << text << std::flush;
  if (std::cout) return true;
  // The stream's failure is the C library's errno, on every system: its
  // text, not the system's for a code of its own.
  std::cerr << "mail2ren: " << _("write error") << ": "
            << std::generic_category().message(errno ? errno : EIO) << "\n";
  return false;
}

// A path in quotes as cp shows it, or quoted for the shell when it holds
// control bytes.
std::string Named(const std::string& path) {
  std::string quoted = Quoted(path);
  return quoted == path ? "'" + path + "'" : quoted;
}

// Whether an existing output holds an import text (or nothing yet), by its
// first line: only such a file may be passed over where a folder holds it.
bool IsImportText(const std::string& path) {
  SystemFile file;
  char head[4];
  size_t got = 0;
  if (OpenToRead(path, file) != 0 || ReadAt(file, head, sizeof head, 0, got) != 0) return false;
  return got == 0 || (got == 4 && std::string_view(head, 4) == "#S\r\n");
}

// An existing output is known by its file system's id, so that no input can
// be it: looked up only when it exists, the inputs being compared with what
// the reader's own look-up gives.
void NoteOutput(CommandLine& line) {
  FileStatus status;
  if (line.output == "-" || PathStatus(line.output, true, status) != 0) return;
  line.inputs.output = status.id;
  line.inputs.outputPath = line.output;
  line.inputs.outputIsImportText = status.kind == FileKind::kRegular && IsImportText(line.output);
}

int Convert(CommandLine& line) {
  try {
    line.mails = ExpandedOperands(std::move(line.mails));
  } catch (const ConversionError& error) {
    std::cerr << "mail2ren: " << FailureText(error) << "\n";
    return 1;
  }
  for (const std::string& list : line.lists) {
    try {
      std::vector<std::string> paths = ReadPathList(list, line.nulLists);
      line.mails.insert(line.mails.end(), std::make_move_iterator(paths.begin()),
                        std::make_move_iterator(paths.end()));
    } catch (const UsageError& error) {
      return Usage(error.what());
    } catch (const ListError& error) {
      std::cerr << "mail2ren: " << Quoted(list) << ": " << error.what() << "\n";
      return 1;
    }
  }
  if (line.mails.empty()) return Usage(_("no mail files given"));
  NoteOutput(line);

  LineList outputLines;
  std::unique_ptr<RecordMaker> maker;
  try {
    maker = RecordMakerFor(line);
  } catch (const UsageError& error) {
    return Usage(error.what());
  }

  SystemFile::Native error = SystemFile::kNone;
  bool showProgress = !line.quiet && StandardStream(2, error) == 0 && IsTerminal(error);
  TerminalProgress bar(std::cerr);
  NoProgress none;
  size_t inputs = 0;
  try {
    MessageStream messages(std::move(line.mails), line.inputs);
    MailProgress& progress = showProgress ? static_cast<MailProgress&>(bar) : none;
    if (line.output == "-") {
      SystemFile::Native stream = SystemFile::kNone;
      if (int failure = StandardStream(1, stream)) {
        throw OutputError(std::string(messages::kWriteError), "-", SystemReason(failure));
      }
      StreamOutput out(stream, "-");
      ConvertMessages(messages, out, *maker, outputLines, progress);
    } else {
      ConvertMessages(messages, line.output, *maker, outputLines, progress);
    }
    inputs = messages.InputsDone();
  } catch (const SameFileError& error) {
    bar.Interrupt();
    // TRANSLATORS: the first %s is a mail, the second the output file.
    return Usage(Filled(_("%s and %s are the same file (the output would replace an input)"),
                        Named(error.path()), Named(error.reason())));
  } catch (const ConversionError& error) {
    bar.Interrupt();
    std::cerr << "mail2ren: " << FailureText(error) << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    bar.Interrupt();
    std::cerr << "mail2ren: " << _("not enough memory") << "\n";
    return 1;
  } catch (const std::exception& error) {
    bar.Interrupt();
    std::cerr << "mail2ren: " << error.what() << "\n";
    return 1;
  }
  if (showProgress) bar.Finish(inputs);
  return 0;
}

int Run(const std::vector<std::string>& args) {
  CommandLine line;
  try {
    line = ParseCommandLine(args);
  } catch (const UsageError& error) {
    return Usage(error.what());
  }
  switch (line.action) {
    case CommandLine::Action::kHelp:
      return Print(_(kUsage)) ? 0 : 1;
    case CommandLine::Action::kVersion:
      return Print(VersionText().c_str()) && Print(BuildNotes().c_str()) ? 0 : 1;
    case CommandLine::Action::kConvert:
      break;
  }
  return Convert(line);
}

}  // namespace

int Mail2ren(const std::vector<std::string>& args) {
  // Memory may run out anywhere, in the lists or the command line too: a
  // message and a status, never an abort.
  try {
    return Run(args);
  } catch (const std::bad_alloc&) {
    std::cerr << "mail2ren: " << _("not enough memory") << "\n";
    return 1;
  }
}
