// SPDX-License-Identifier: MIT
#include "conversion/mail_inputs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "conversion/conversion_error.h"
#include "conversion/messages.h"

namespace {

[[noreturn]] void FailFolder(const std::string& path, int error) {
  throw InputOpenError(std::string(messages::kCannotOpenInput), path, ErrnoReason(error));
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsMaildir(const std::string& folder) {
  return IsFolder(Join(folder, "cur")) || IsFolder(Join(folder, "new"));
}

// The names in a folder but dot-files, sorted byte-wise.
std::vector<std::string> FolderNames(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) FailFolder(folder, errno);
  std::vector<std::string> names;
  errno = 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  int error = errno;
  closedir(dir);
  if (error != 0) FailFolder(folder, error);
  std::sort(names.begin(), names.end());
  return names;
}

// Regular files, links to them included; other kinds are no messages.
bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void AddMaildir(const std::string& folder, std::vector<MailInput>& inputs) {
  for (const char* part : {"new", "cur"}) {
    std::string sub = Join(folder, part);
    if (!IsFolder(sub)) continue;
    for (const std::string& name : FolderNames(sub)) {
      std::string path = Join(sub, name);
      if (IsRegularFile(path)) inputs.push_back({path, false});
    }
  }
}

// A place in the byte order of paths: a file, or a maildir standing for its
// messages.
struct Found {
  std::string path;
  bool maildir = false;
};

void Walk(const std::string& folder, std::vector<Found>& found) {
  for (const std::string& name : FolderNames(folder)) {
    std::string path = Join(folder, name);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    // Linked folders are not entered, so that no loop can arise.
    if (S_ISDIR(st.st_mode)) {
      if (IsMaildir(path)) {
        found.push_back({path, true});
      } else {
        Walk(path, found);
      }
    } else if (IsRegularFile(path)) {
      found.push_back({path, false});
    }
  }
}

void AddBelow(const std::string& folder, const InputOptions& options,
              std::vector<MailInput>& inputs) {
  std::vector<Found> found;
  Walk(folder, found);
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return a.path < b.path; });
  for (const Found& item : found) {
    if (item.maildir) {
      AddMaildir(item.path, inputs);
    } else {
      inputs.push_back({item.path, options.mbox});
    }
  }
}

}  // namespace

std::vector<MailInput> ListMailInputs(const std::vector<std::string>& args,
                                      const InputOptions& options) {
  std::vector<MailInput> inputs;
  for (const std::string& arg : args) {
    if (!IsFolder(arg)) {
      inputs.push_back({arg, options.mbox});
    } else if (IsMaildir(arg)) {
      AddMaildir(arg, inputs);
    } else if (options.recursive) {
      AddBelow(arg, options, inputs);
    } else {
      inputs.push_back({arg, false});
    }
  }
  return inputs;
}
