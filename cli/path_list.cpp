// SPDX-License-Identifier: MIT
#include "cli/path_list.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "cli/command_line.h"
#include "cli/list_text.h"
#include "cli/quote.h"
#include "cli/translation.h"
#include "conversion/platform/file_system.h"
#include "conversion/run/conversion_error.h"

namespace {

// The list's stream; owned is left closed for standard input.
SystemFile::Native OpenList(const std::string& list, SystemFile& owned) {
  if (list == "-") {
    // A closed standard input is an error, not an empty list.
    SystemFile::Native input = SystemFile::kNone;
    if (int error = StandardStream(0, input)) throw ListError(SystemReason(error));
    return input;
  }
  if (int error = OpenToRead(list, owned, true)) throw ListError(SystemReason(error));
  FileStatus status;
  if (StatusOf(owned, status) == 0 && status.kind == FileKind::kFolder) {
    throw ListError(IsFolderReason());
  }
  return owned.Get();
}

// Gathers the entries as the bytes come, so that a list without end (a
// device, a pipe) is refused at its first overlong entry or NUL byte instead
// of being held whole.
class Entries {
 public:
  Entries(const std::string& list, bool nul, const ListText& text)
      : list_(list), nul_(nul), text_(text) {}

  void Take(std::string_view bytes) {
    const char end = nul_ ? '\0' : '\n';
    while (!bytes.empty()) {
      size_t stop = bytes.find(end);
      std::string_view part = bytes.substr(0, stop);
      if (!nul_ && part.find('\0') != std::string_view::npos) {
        // UTF-16 without its mark is the likelier slip on Windows than a
        // list of find -print0's, and -0 would not read it.
        throw UsageError(
            Quoted(list_) + ": " +
            (text_.LooksLikeUtf16()
                 ? _("the list looks like UTF-16 without a byte order mark (save it as UTF-8, "
                     "or as UTF-16 with a BOM)")
                 : _("a NUL byte in the list (-0 reads lists ended by NUL)")));
      }
      entry_.append(part);
      // A line's CR may still come off.
      if (entry_.size() > kLongestPath + (nul_ ? 0 : 1)) TooLong();
      if (stop == std::string_view::npos) return;
      // No file has an empty name: a NUL-ended list of them (-0 -T /dev/zero)
      // is no list of files, and would never end.
      if (nul_ && entry_.empty()) {
        throw UsageError(Quoted(list_) + ": " +
                         Filled(_("entry %s is empty"), std::to_string(number_)));
      }
      Finish();
      bytes.remove_prefix(stop + 1);
    }
  }

  std::vector<std::string> End() {
    Finish();
    return std::move(paths_);
  }

 private:
  void Finish() {
    if (!nul_ && entry_.ends_with('\r')) entry_.pop_back();
    if (entry_.size() > kLongestPath) TooLong();
    if (!entry_.empty()) paths_.push_back(std::move(entry_));
    entry_.clear();
    ++number_;
  }

  [[noreturn]] void TooLong() const {
    // TRANSLATORS: the first %s is the entry's number, the second PATH_MAX's.
    throw UsageError(Quoted(list_) + ": " +
                     Filled(_("entry %s is longer than PATH_MAX (%s bytes)"),
                            std::to_string(number_), std::to_string(kLongestPath)));
  }

  const std::string& list_;
  const bool nul_;
  const ListText& text_;
  std::string entry_;
  size_t number_ = 1;
  std::vector<std::string> paths_;
};

}  // namespace

std::vector<std::string> ReadPathList(const std::string& list, bool nul) {
  SystemFile owned;
  SystemFile::Native stream = OpenList(list, owned);
  ListText text;
  Entries entries(list, nul, text);
  char chunk[65536];
  for (;;) {
    size_t got = 0;
    if (int error = ReadSome(stream, chunk, sizeof chunk, got))
      throw ListError(SystemReason(error));
    if (got == 0) break;
    entries.Take(text.Take(std::string_view(chunk, got)));
  }
  entries.Take(text.End());
  std::vector<std::string> paths = entries.End();
  if (!text.Marked()) ReadUnmarkedPaths(paths);
  return paths;
}
