// SPDX-License-Identifier: MIT
#include "conversion/platform/temporary_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace {

// Read by the handler, so only plain storage: a path that does not fit is
// not removed rather than cut.
char temporary[PATH_MAX];
volatile sig_atomic_t hasTemporary = 0;
// Set while a signal must wait; the signal that came meanwhile, or 0.
volatile sig_atomic_t deferring = 0;
volatile sig_atomic_t pending = 0;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveAndDie(int signal) {
  if (deferring) {
    pending = signal;
    return;
  }
  if (hasTemporary) unlink(temporary);
  // The default action back, so that the signal ends the program as it
  // would have.
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigaction(signal, &action, nullptr);
  raise(signal);
}

// Keeps the handler from seeing a path half written.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kSignals) sigaddset(&set, signal);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

}  // namespace

void RemoveTemporaryOnSignals() {
  struct sigaction action = {};
  action.sa_handler = RemoveAndDie;
  // A signal held back must not break the calls it interrupted.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kSignals) {
    struct sigaction old;
    // A signal the program was started to ignore stays ignored.
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

void SetTemporaryToRemove(const std::string& path) {
  SignalsBlocked blocked;
  hasTemporary = 0;
  if (path.empty() || path.size() >= sizeof temporary) return;
  std::memcpy(temporary, path.c_str(), path.size() + 1);
  hasTemporary = 1;
}

SignalsDeferred::SignalsDeferred() { deferring = 1; }

SignalsDeferred::~SignalsDeferred() {
  SignalsBlocked blocked;
  deferring = 0;
  int signal = pending;
  pending = 0;
  // Sent to the process: taken by the handler once this thread's mask is
  // back, or by another thread at once.
  if (signal != 0) kill(getpid(), signal);
}
