// SPDX-License-Identifier: MIT
#include "conversion/inputs/mail_inputs.h"

#include <algorithm>
#include <utility>

#include "conversion/inputs/input_file.h"
#include "conversion/inputs/same_file_error.h"
#include "conversion/run/conversion_error.h"
#include "conversion/run/messages.h"
#include "conversion/run/translation.h"

namespace {

[[noreturn]] void FailFolder(const std::string& path, const std::string& reason) {
  throw InputOpenError(std::string(messages::kCannotOpenInput), path, reason);
}

// A folder of its own, not a link to one: links met inside a tree are never
// followed, so that a tree another user can write leads nowhere else.
bool IsRealFolder(const std::string& path) {
  FileStatus status;
  return PathStatus(path, false, status) == 0 && status.kind == FileKind::kFolder;
}

bool IsMaildir(const std::string& folder) {
  return IsRealFolder(Joined(folder, "cur")) || IsRealFolder(Joined(folder, "new"));
}

bool IsMaildirPart(std::string_view name) {
  return name == "cur" || name == "new" || name == "tmp";
}

// Files Courier, Dovecot and Maildir++ keep beside the mail: no mails.
bool IsStoreControlFile(std::string_view name) {
  return name == "maildirfolder" || name == "subscriptions" || name == "maildirsize" ||
         name.starts_with("dovecot") || name.starts_with("courierimap") || name.ends_with(".lock");
}

// Thunderbird's and SeaMonkey's index, summary and settings files beside
// their mboxes.
bool IsMailClientFile(std::string_view name) {
  for (std::string_view end : {".msf", ".dat", ".json", ".html"}) {
    if (name.ends_with(end)) return true;
  }
  return false;
}

// An MH message: a name of digits only.
bool IsNumbered(std::string_view name) {
  return !name.empty() &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Numeric order of numbered names ("2" before "10"), bytes breaking ties.
bool NumberBefore(std::string_view a, std::string_view b) {
  std::string_view x = a.substr(std::min(a.find_first_not_of('0'), a.size()));
  std::string_view y = b.substr(std::min(b.find_first_not_of('0'), b.size()));
  if (x.size() != y.size()) return x.size() < y.size();
  if (x != y) return x < y;
  return a < b;
}

// The kind of an entry as it is, a link being a link; looked up where the
// listing does not tell, so that most entries need no look-up of their own.
FileKind KindOf(const std::string& path, FileKind listed) {
  if (listed != FileKind::kUnknown) return listed;
  FileStatus status;
  return PathStatus(path, false, status) == 0 ? status.kind : FileKind::kUnknown;
}

// A store found while walking, at its place in the byte order of paths: a
// file, a maildir standing for its messages, or a folder's numbered files.
struct Found {
  enum class Kind { kFile, kMaildir, kNumbered };
  std::string path;
  Kind kind;
  std::vector<std::string> numbered;  // names, for kNumbered
};

class Lister {
 public:
  Lister(const InputOptions& options, const std::atomic<bool>* stop)
      : options_(options), stop_(stop) {}

  bool Stopped() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }

  void AddMaildir(const std::string& folder, std::vector<MailInput>& inputs);
  void Walk(const std::string& folder, bool maildir, std::vector<Found>& found);

 private:
  std::vector<FolderEntry> Entries(const std::string& folder);
  bool IsOutput(const std::string& path, uint64_t index) const;
  bool Enters(const std::string& path, std::string_view name, bool inMaildir) const;
  bool IsMailFile(std::string_view name) const;

  const InputOptions& options_;
  const std::atomic<bool>* stop_;
};

// The output file, wherever the walk meets it: an earlier output never
// becomes a mail of the next run. readdir's inode number makes most
// look-ups needless where the listing tells it.
bool Lister::IsOutput(const std::string& path, uint64_t index) const {
  if (!options_.output || (index != 0 && index != options_.output->index)) return false;
  FileStatus status;
  return PathStatus(path, false, status) == 0 && status.id == *options_.output;
}

// The entries of a folder but "." and "..", sorted byte-wise by name; part of
// them when the listing stops.
std::vector<FolderEntry> Lister::Entries(const std::string& folder) {
  std::vector<FolderEntry> listed;
  if (int error = ListEntries(folder, listed, stop_)) {
    if (IsOutOfHandles(error)) {
      throw OutOfDescriptors(std::string(messages::kCannotOpenInput), folder, SystemReason(error));
    }
    FailFolder(folder, SystemReason(error));
  }
  std::vector<FolderEntry> entries;
  for (FolderEntry& entry : listed) {
    if (IsOutput(Joined(folder, entry.name), entry.index)) {
      if (options_.outputIsImportText) continue;
      throw SameFileError("the output is an input", Joined(folder, entry.name),
                          options_.outputPath);
    }
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

void Lister::AddMaildir(const std::string& folder, std::vector<MailInput>& inputs) {
  for (const char* part : {"new", "cur"}) {
    std::string sub = Joined(folder, part);
    if (!IsRealFolder(sub)) continue;
    for (const FolderEntry& entry : Entries(sub)) {
      std::string path = Joined(sub, entry.name);
      if (entry.name[0] != '.' && KindOf(path, entry.kind) == FileKind::kRegular) {
        inputs.push_back({path, false, true});
      }
    }
  }
}

// Courier's control folders hold no mail. Dot-folders are entered only where a mail program keeps
// folders in them: a Maildir++ folder (".Sent") of a maildir, KMail's ".NAME.directory".
bool Lister::Enters(const std::string& path, std::string_view name, bool inMaildir) const {
  if (inMaildir && IsMaildirPart(name)) return false;
  if (IsStoreControlFile(name)) return false;
  if (!name.starts_with('.')) return true;
  if (name.size() > 11 && name.ends_with(".directory")) return true;
  return inMaildir && IsMaildir(path);
}

bool Lister::IsMailFile(std::string_view name) const {
  if (name.starts_with('.') || IsStoreControlFile(name)) return false;
  return !(options_.mbox && IsMailClientFile(name));
}

// inMaildir: folder is a maildir, whose own files are the store's, not mails.
void Lister::Walk(const std::string& folder, bool inMaildir, std::vector<Found>& found) {
  std::vector<FolderEntry> entries = Entries(folder);
  // A folder holding nothing but a maildir's parts and files (tmp/ alone, or
  // cur/ and new/ that are links) is no maildir, and its tmp/ holds mails
  // still being delivered.
  bool maildirShaped = std::all_of(entries.begin(), entries.end(), [](const FolderEntry& entry) {
    return IsMaildirPart(entry.name) || entry.name.starts_with('.') ||
           IsStoreControlFile(entry.name);
  });
  std::vector<std::string> numbered;
  for (const FolderEntry& entry : entries) {
    if (Stopped()) return;
    std::string path = Joined(folder, entry.name);
    FileKind kind = KindOf(path, entry.kind);
    if (kind == FileKind::kFolder && !(maildirShaped && IsMaildirPart(entry.name)) &&
        Enters(path, entry.name, inMaildir)) {
      bool maildir = IsMaildir(path);
      if (maildir) found.push_back({path, Found::Kind::kMaildir, {}});
      Walk(path, maildir, found);
    } else if (kind == FileKind::kRegular && !inMaildir && IsMailFile(entry.name)) {
      if (IsNumbered(entry.name)) {
        numbered.push_back(entry.name);
      } else {
        found.push_back({path, Found::Kind::kFile, {}});
      }
    }
  }
  if (numbered.empty()) return;
  std::sort(numbered.begin(), numbered.end(), NumberBefore);
  found.push_back({folder, Found::Kind::kNumbered, std::move(numbered)});
}

}  // namespace

std::vector<MailInput> ListFolder(const std::string& folder, const InputOptions& options,
                                  const std::atomic<bool>* stop) {
  Lister lister(options, stop);
  std::vector<MailInput> inputs;
  bool maildir = IsMaildir(folder);
  if (!options.recursive) {
    if (!maildir) {
      FailFolder(folder, Translated("a folder that is no maildir (-r reads every file below it)"));
    }
    lister.AddMaildir(folder, inputs);
    return inputs;
  }
  std::vector<Found> found;
  if (maildir) found.push_back({folder, Found::Kind::kMaildir, {}});
  lister.Walk(folder, maildir, found);
  // Stable, so that a folder's numbered files come before what lies below it.
  std::stable_sort(found.begin(), found.end(),
                   [](const Found& a, const Found& b) { return a.path < b.path; });
  for (const Found& item : found) {
    if (lister.Stopped()) break;
    switch (item.kind) {
      case Found::Kind::kMaildir:
        lister.AddMaildir(item.path, inputs);
        break;
      case Found::Kind::kNumbered:
        for (const std::string& name : item.numbered) {
          inputs.push_back({Joined(item.path, name), options.mbox, true});
        }
        break;
      case Found::Kind::kFile:
        inputs.push_back({item.path, options.mbox, true});
        break;
    }
  }
  return inputs;
}
