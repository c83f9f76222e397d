// SPDX-License-Identifier: MIT
#include "cli/translation.h"

#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "conversion/run/translation.h"

namespace {

std::string ProgramFolder() {
  char path[PATH_MAX];
  ssize_t size = readlink("/proc/self/exe", path, sizeof path);
  // readlink cuts a long path without an error and adds no end mark, so a result that fills the
  // buffer may be incomplete and counts as failure.
  if (size <= 0 || static_cast<size_t>(size) == sizeof path) return "";
  std::string program(path, static_cast<size_t>(size));
  return program.substr(0, program.rfind('/'));
}

}  // namespace

void UseMessageCatalogue() {
  std::string folder = ProgramFolder();
  std::string beside = folder + "/../share/locale";
  struct stat st;
  // The empty folder of a failed lookup is ruled out first: beside would then be
  // "/../share/locale", a folder at the root.
  bool found = !folder.empty() && stat(beside.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  bindtextdomain("mail2ren", found ? beside.c_str() : LOCALEDIR);
  // The core's reasons from the same catalogue.
  SetTranslator(Localized);
}

const char* Localized(const char* text) { return dgettext("mail2ren", text); }
