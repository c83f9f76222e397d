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

// A folder of its own, not a link to one: links met inside a tree are never
// followed, so that a tree another user can write leads nowhere else.
bool IsRealFolder(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsMaildir(const std::string& folder) {
  return IsRealFolder(Join(folder, "cur")) || IsRealFolder(Join(folder, "new"));
}

// A name in a folder, with the kind readdir tells where the file system
// knows it, so that most entries need no look-up of their own.
struct Entry {
  std::string name;
  unsigned char type;
};

// The kind of an entry as it is, a link being a link; lstat where readdir
// does not tell.
unsigned char KindOf(const std::string& path, unsigned char type) {
  if (type != DT_UNKNOWN) return type;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return DT_UNKNOWN;
  return IFTODT(st.st_mode);
}

// The entries of a folder but dot-files, sorted byte-wise by name.
std::vector<Entry> FolderEntries(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) FailFolder(folder, errno);
  std::vector<Entry> entries;
  errno = 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') entries.push_back({entry->d_name, entry->d_type});
  }
  int error = errno;
  closedir(dir);
  if (error != 0) FailFolder(folder, error);
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

void AddMaildir(const std::string& folder, std::vector<MailInput>& inputs) {
  for (const char* part : {"new", "cur"}) {
    std::string sub = Join(folder, part);
    if (!IsRealFolder(sub)) continue;
    for (const Entry& entry : FolderEntries(sub)) {
      std::string path = Join(sub, entry.name);
      if (KindOf(path, entry.type) == DT_REG) inputs.push_back({path, false});
    }
  }
}

// A place in the byte order of paths: a file, or a maildir standing for its
// messages.
struct Found {
  std::string path;
  bool maildir = false;
};

// A folder holding nothing but a maildir's parts (tmp/ alone, or cur/ and
// new/ that are no folders of their own) is no maildir, and its tmp/ holds
// mails still being delivered.
bool IsMaildirPart(const std::string& name) {
  return name == "cur" || name == "new" || name == "tmp";
}

bool OnlyMaildirParts(const std::vector<Entry>& entries) {
  return std::all_of(entries.begin(), entries.end(),
                     [](const Entry& entry) { return IsMaildirPart(entry.name); });
}

void Walk(const std::string& folder, std::vector<Found>& found) {
  std::vector<Entry> entries = FolderEntries(folder);
  bool maildirShaped = OnlyMaildirParts(entries);
  for (const Entry& entry : entries) {
    if (maildirShaped) continue;
    std::string path = Join(folder, entry.name);
    unsigned char kind = KindOf(path, entry.type);
    if (kind == DT_DIR) {
      if (IsMaildir(path)) {
        found.push_back({path, true});
      } else {
        Walk(path, found);
      }
    } else if (kind == DT_REG) {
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

std::vector<MailInput> ListFolder(const std::string& folder, const InputOptions& options) {
  std::vector<MailInput> inputs;
  if (IsMaildir(folder)) {
    AddMaildir(folder, inputs);
  } else if (options.recursive) {
    AddBelow(folder, options, inputs);
  } else {
    FailFolder(folder, EISDIR);
  }
  return inputs;
}
