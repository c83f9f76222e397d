// SPDX-License-Identifier: MIT
#include "extract/confined_extractor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>

#include "extract/extraction_protocol.h"

extern char** environ;

namespace {

// Larger documents are not sent: the child could not hold them.
constexpr size_t kMaxDocumentBytes = size_t{256} << 20;

std::string WhyGone(int status) {
  if (WIFSIGNALED(status)) {
    switch (WTERMSIG(status)) {
      case SIGSYS:
        return "禁止された操作をしようとしました";
      case SIGXCPU:
        return "CPU 時間の上限を超えました";
      case SIGXFSZ:
        return "ファイルに書こうとしました";
      default:
        return "異常終了しました (シグナル " + std::to_string(WTERMSIG(status)) + ")";
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return "取り出しプログラムを起動できません";
  return "異常終了しました";
}

// How long at least a child may take to answer after its deadline: its
// readers stop at their next piece of text.
constexpr std::chrono::milliseconds kLeastGrace(100);

// What the child said last on standard error is kept, this much of it.
constexpr size_t kHeardBytes = 1024;

std::string LastLine(std::string_view said) {
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.remove_suffix(1);
  size_t start = said.rfind('\n');
  return std::string(start == std::string_view::npos ? said : said.substr(start + 1));
}

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
}

}  // namespace

ConfinedExtractor::ConfinedExtractor(std::string helper, std::chrono::milliseconds timeout,
                                     int cancel)
    : helper_(std::move(helper)), timeout_(timeout), cancel_(cancel) {}

// The child has nothing left to do: it is not waited for to end by itself,
// so that one stuck in its exit (a sanitizer's leak check) cannot hold the
// run.
ConfinedExtractor::~ConfinedExtractor() { Stop(true); }

bool ConfinedExtractor::Start() {
  // A socket rather than a pipe: a child that dies while mail2ren writes
  // gives an error (MSG_NOSIGNAL), not a SIGPIPE that would end the run.
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  // The child's standard error comes here, not to the user's terminal;
  // never blocking, so that a chatty library cannot stall the child.
  int said[2];
  if (pipe2(said, O_CLOEXEC | O_NONBLOCK) != 0) {
    close(ends[0]);
    close(ends[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, said[1], STDERR_FILENO);
  char* argv[] = {helper_.data(), nullptr};
  int error = posix_spawn(&child_, helper_.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  close(said[1]);
  if (error != 0) {
    close(ends[0]);
    close(said[0]);
    child_ = -1;
    return false;
  }
  socket_ = ends[0];
  said_ = said[0];
  heard_.clear();
  return true;
}

std::string ConfinedExtractor::Stop(bool kill) {
  if (child_ < 0) return {};
  if (kill) ::kill(child_, SIGKILL);
  close(socket_);
  socket_ = -1;
  int status = 0;
  while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
  while (said_ >= 0 && Hear()) {
  }
  std::string why = WhyGone(status);
  std::string last = LastLine(heard_);
  if (WIFEXITED(status) && !last.empty()) why += " (" + last + ")";
  return why;
}

bool ConfinedExtractor::Hear() {
  char bytes[4096];
  ssize_t got = read(said_, bytes, sizeof bytes);
  // Called when poll() finds words or the end, or after the child went: no
  // words now means no more.
  if (got <= 0) {
    close(said_);
    said_ = -1;
    return false;
  }
  heard_.append(bytes, static_cast<size_t>(got));
  heard_.erase(0, heard_.size() - std::min(heard_.size(), kHeardBytes));
  return true;
}

bool ConfinedExtractor::Wait(short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    pollfd ready[3] = {{socket_, events, 0}, {said_, POLLIN, 0}, {cancel_, POLLIN, 0}};
    int waited = poll(ready, 3, MillisecondsLeft(deadline));
    if (waited < 0 && errno == EINTR) continue;
    timedOut_ = waited == 0;
    if (waited <= 0 || ready[2].revents != 0) return false;
    if (ready[1].revents != 0) Hear();
    if (ready[0].revents != 0) return true;
  }
}

bool ConfinedExtractor::Send(std::string_view bytes,
                             std::chrono::steady_clock::time_point deadline) {
  while (!bytes.empty()) {
    if (!Wait(POLLOUT, deadline)) return false;
    ssize_t put = send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (put < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (put < 0) return false;
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

bool ConfinedExtractor::Receive(char* data, size_t size,
                                std::chrono::steady_clock::time_point deadline) {
  while (size > 0) {
    if (!Wait(POLLIN, deadline)) return false;
    ssize_t got = recv(socket_, data, size, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got <= 0) return false;
    data += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

ExtractionResult ConfinedExtractor::Extract(DocumentFormat format, std::string_view bytes,
                                            size_t limit, TimeBudget* budget) {
  if (bytes.size() > kMaxDocumentBytes) return {false, "大きすぎます"};
  auto now = std::chrono::steady_clock::now();
  auto deadline = now + timeout_;
  bool budgetFirst = budget != nullptr && budget->Deadline() < deadline;
  if (budgetFirst) {
    deadline = budget->Deadline();
    if (deadline <= now) return {false, budget->SpentReason()};
  }
  if (child_ < 0 && !Start()) return {false, "取り出しプログラムを起動できません"};
  auto allowed = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
  // The child stops itself at the deadline and answers; it is killed only
  // when it has not answered a while after.
  auto killAt = deadline + std::max<std::chrono::milliseconds>(timeout_ / 10, kLeastGrace);
  timedOut_ = false;
  char head[kAnswerHeadBytes];
  ExtractionAnswer answer;
  std::string text;
  bool done =
      Send(
          EncodeRequest({format, limit, static_cast<std::uint64_t>(allowed.count()), bytes.size()}),
          killAt) &&
      Send(bytes, killAt) && Receive(head, sizeof head, killAt);
  if (done) {
    answer = DecodeAnswer(head);
    // The child keeps to the limit; a larger answer means a broken child.
    done = answer.size <= std::max<size_t>(limit, 1024) + 1;
  }
  if (done) {
    text.resize(answer.size);
    done = Receive(text.data(), text.size(), killAt);
  }
  if (!done) {
    bool timedOut = timedOut_;
    std::string why = Stop(true);
    if (!timedOut) return {false, why};
    return {false, budgetFirst ? budget->SpentReason() : "時間切れです"};
  }
  if (answer.status == AnswerStatus::kOutOfTime && budgetFirst) {
    return {false, budget->SpentReason()};
  }
  return {answer.status == AnswerStatus::kRead, std::move(text)};
}

std::string ExtractorPath() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    std::filesystem::path beside = self.parent_path() / "mail2ren-extract";
    if (access(beside.c_str(), X_OK) == 0) return beside;
  }
  return MAIL2REN_EXTRACT_PATH;
}
