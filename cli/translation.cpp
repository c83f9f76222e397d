// SPDX-License-Identifier: MIT
#include "cli/translation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string_view>

#include "conversion/run/translation.h"

namespace {

std::string ProgramFolder() {
  char path[PATH_MAX];
  ssize_t size = readlink("/proc/self/exe", path, sizeof path);
  if (size <= 0 || static_cast<size_t>(size) == sizeof path) return "";
  std::string program(path, static_cast<size_t>(size));
  return program.substr(0, program.rfind('/'));
}

}  // namespace

void UseMessageCatalogue() {
  std::string folder = ProgramFolder();
  std::string beside = folder + "/../share/locale";
  struct stat st;
  bool found = !folder.empty() && stat(beside.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  bindtextdomain("mail2ren", found ? beside.c_str() : LOCALEDIR);
  // The core's reasons from the same catalogue.
  SetTranslator([](const char* text) -> const char* { return dgettext("mail2ren", text); });
}

std::string Filled(const char* text, const std::string& value) {
  std::string filled(text);
  size_t at = filled.find("%s");
  if (at != std::string::npos) filled.replace(at, 2, value);
  return filled;
}

std::string Filled(const char* text, const std::string& first, const std::string& second) {
  std::string_view whole(text);
  size_t at = whole.find("%s");
  if (at == std::string_view::npos) return std::string(whole);
  return std::string(whole.substr(0, at)) + first + Filled(text + at + 2, second);
}
