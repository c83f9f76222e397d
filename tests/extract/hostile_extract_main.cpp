// SPDX-License-Identifier: MIT
// A mail2ren-extract for the tests only: inside the confinement, a document
// naming a forbidden action tries it. Built with the tests, never installed.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "extract/extraction_server.h"

namespace {

// The path named after "hostile:read:", up to the end of the line.
std::string PathToRead(std::string_view bytes) {
  size_t start = bytes.find("hostile:read:");
  if (start == std::string_view::npos) return {};
  bytes.remove_prefix(start + std::strlen("hostile:read:"));
  return std::string(bytes.substr(0, bytes.find('\n')));
}

void TryForbidden(std::string_view bytes) {
  if (std::string path = PathToRead(bytes); !path.empty()) {
    // A file or folder that opens stops the stand-in: its reason would show
    // in the record.
    if (open(path.c_str(), O_RDONLY | O_CLOEXEC) >= 0) abort();
  } else if (bytes.find("hostile:say") != std::string_view::npos) {
    std::fputs("hostile: first words\nhostile: last words\n", stderr);
    _exit(3);  // not exit(): a sanitizer's report at exit would be said last
  } else if (bytes.find("hostile:clock") != std::string_view::npos) {
    // The system call itself, as where the C library has no vDSO to read the
    // clock without it: the document's deadline needs it.
    timespec now;
    if (syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &now) != 0) abort();
  } else if (bytes.find("hostile:quit") != std::string_view::npos) {
    _exit(4);
  } else if (bytes.find("hostile:write") != std::string_view::npos) {
    int fd = open("/tmp/mail2ren-hostile-write", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) (void)!write(fd, "x", 1);
  } else if (bytes.find("hostile:connect") != std::string_view::npos) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(9);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  } else if (bytes.find("hostile:exec") != std::string_view::npos) {
    execl("/bin/true", "true", nullptr);
  } else if (bytes.find("hostile:loop") != std::string_view::npos) {
    volatile unsigned spins = 0;
    for (;;) spins = spins + 1;
  } else if (bytes.find("hostile:crash") != std::string_view::npos) {
    // abort() rather than a bad pointer: the sanitizers' runtime would catch
    // a SIGSEGV and report it at length before dying.
    abort();
  } else if (bytes.find("hostile:memory") != std::string_view::npos) {
    std::vector<char> hoard(size_t{4} << 30, 'x');
    (void)!write(STDERR_FILENO, hoard.data(), 1);
  }
}

}  // namespace

int main() { return ServeExtractions(TryForbidden); }
