// SPDX-License-Identifier: MIT
#include <string>
#include <vector>

#include "cli/mail2ren.h"
#include "cli/translation.h"
#include "cli/win32/console_streams.h"
#include "conversion/platform/temporary_cleanup.h"
#include "conversion/platform/win32/process_end.h"
#include "conversion/platform/win32/wide_text.h"

// The arguments as the wide command line gives them, whatever the code page,
// turned into the UTF-8 the program speaks inside.
int wmain(int argc, wchar_t** argv) {
  UseConsoleStreams();
  UseMessageCatalogue();
  RemoveTemporaryOnSignals();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8(argv[i]));
  EndProcess(Mail2ren(args));
}
