// SPDX-License-Identifier: MIT
#include "tests/run_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace {

// Reads both pipes to their ends, without letting either fill up.
void Drain(int outFd, int errFd, ProcessResult& result) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) throw std::runtime_error("poll failed");
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// In the child: the C locale, whose error texts the tests compare, and the
// settings the test asks for (NAME=VALUE).
void SetEnvironment(const std::vector<std::string>& settings) {
  setenv("LC_ALL", "C", 1);
  for (const std::string& setting : settings) {
    size_t equals = setting.find('=');
    setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
  }
}

}  // namespace

unsigned OrdinaryUser() {
  constexpr unsigned kNobody = 65534;
  return geteuid() == 0 ? kNobody : geteuid();
}

int StartProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& environment) {
  pid_t child = fork();
  if (child == 0) {
    SetEnvironment(environment);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execv(program.c_str(), Argv(program, args).data());
    _exit(127);
  }
  return child;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  // Opened before the child drops to an ordinary user, who may not be able to
  // reach the build folder (a checkout under /root, say).
  int programFd = open(program.c_str(), O_RDONLY | O_CLOEXEC);
  if (programFd < 0) throw std::runtime_error("cannot open " + program);
  pid_t child = fork();
  if (child == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    if (options.closedInput) close(0);
    if (!options.output.empty()) {
      int fd = open(options.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
      close(fd);
    }
    if (options.asOrdinaryUser && geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(OrdinaryUser()) != 0 ||
          setuid(OrdinaryUser()) != 0) {
        _exit(126);
      }
    }
    SetEnvironment(options.environment);
    // Only the standard descriptors reach the program, whatever the test's
    // runner left open (make's jobserver pipes under make check): a limit on
    // open files means the same everywhere.
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != programFd) fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    if (options.memoryLimit) {
      rlimit limit{*options.memoryLimit, *options.memoryLimit};
      setrlimit(RLIMIT_AS, &limit);
    }
    if (options.fileSizeLimit) {
      rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.openFilesLimit) {
      rlimit limit{*options.openFilesLimit, *options.openFilesLimit};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    fexecve(programFd, Argv(program, args).data(), environ);
    _exit(127);
  }
  close(programFd);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Small inputs fit in the pipe, so writing before reading cannot block; a
  // child that ends without reading them must not kill the test.
  signal(SIGPIPE, SIG_IGN);
  ssize_t written = write(in[1], options.input.data(), options.input.size());
  close(in[1]);
  if (written != static_cast<ssize_t>(options.input.size()) && !options.input.empty()) {
    throw std::runtime_error("cannot give the child its input");
  }
  ProcessResult result;
  Drain(out[0], err[0], result);
  int status = 0;
  waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}
