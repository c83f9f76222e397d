// SPDX-License-Identifier: MIT
#include "cli/path_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "cli/command_line.h"
#include "cli/quote.h"
#include "conversion/conversion_error.h"
#include "conversion/unique_fd.h"

namespace {

std::string ReadAll(int fd) {
  std::string bytes;
  char chunk[65536];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw ListError(ErrnoReason(errno));
    if (got == 0) return bytes;
    bytes.append(chunk, static_cast<size_t>(got));
  }
}

std::string ReadListBytes(const std::string& list) {
  if (list == "-") {
    // A closed standard input is an error, not an empty list.
    if (fcntl(STDIN_FILENO, F_GETFD) < 0) throw ListError(ErrnoReason(errno));
    return ReadAll(STDIN_FILENO);
  }
  UniqueFd fd(open(list.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) throw ListError(ErrnoReason(errno));
  struct stat st;
  if (fstat(fd.Get(), &st) == 0 && S_ISDIR(st.st_mode)) throw ListError(ErrnoReason(EISDIR));
  return ReadAll(fd.Get());
}

}  // namespace

std::vector<std::string> ReadPathList(const std::string& list, bool nul) {
  std::string bytes = ReadListBytes(list);
  char end = nul ? '\0' : '\n';
  if (!nul && bytes.find('\0') != std::string::npos) {
    throw UsageError(Quoted(list) + ": a NUL byte in the list (-0 reads lists ended by NUL)");
  }
  std::vector<std::string> paths;
  std::string_view rest(bytes);
  while (!rest.empty()) {
    size_t stop = rest.find(end);
    std::string_view entry = rest.substr(0, stop);
    rest.remove_prefix(stop == std::string_view::npos ? rest.size() : stop + 1);
    if (!nul && entry.ends_with('\r')) entry.remove_suffix(1);
    if (!entry.empty()) paths.emplace_back(entry);
  }
  return paths;
}
