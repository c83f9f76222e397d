// SPDX-License-Identifier: MIT
#include "ui/help_file_path.h"

#include <unistd.h>

// Works out the help document's place from the text of the program's path; FindHelpFile then asks
// the file system which candidate exists.
std::string HelpFilePath(const std::string& programPath) {
  size_t nameStart = programPath.find_last_of("/\\");
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  // The last dot may belong to a folder: in "/opt/v1.2/app" it lies before nameStart, so ".RTF" is
  // added and the folder's name stays whole.
  size_t dot = programPath.rfind('.');
  // A leading dot starts a hidden name, not an extension.
  if (dot == std::string::npos || dot <= nameStart) return programPath + ".RTF";
  return programPath.substr(0, dot) + ".RTF";
}

std::string FindHelpFile(const std::string& programPath) {
  std::string beside = HelpFilePath(programPath);
  if (access(beside.c_str(), F_OK) == 0) return beside;
  size_t slash = programPath.rfind('/');
  // A bare name looks from the current folder; "/app" gives an empty folder, hence
  // "/../share/...".
  std::string folder = slash == std::string::npos ? "." : programPath.substr(0, slash);
  std::string installed = folder + "/../share/quelta-letter/quelta-letter.RTF";
  if (access(installed.c_str(), F_OK) == 0) return installed;
  return beside;
}
