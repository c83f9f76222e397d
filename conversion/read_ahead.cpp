// SPDX-License-Identifier: MIT
#include "conversion/read_ahead.h"

#include <sys/resource.h>

#include <algorithm>

namespace {

// Held ahead of the caller: enough to keep the disk and the reader busy,
// little against the memory a mail itself takes.
constexpr size_t kMaxAheadBytes = 8 << 20;
constexpr size_t kMaxAheadFiles = 64;
// The caller, once it waits, is woken for a batch, so that each side wakes
// the other seldom.
constexpr size_t kWakeFiles = 16;
constexpr size_t kWakeBytes = 1 << 20;

// Each file held ahead keeps its descriptor open until it is taken: a
// quarter of what the process may open at most, so that a low limit
// (ulimit -n) slows the run instead of failing it.
size_t AheadFilesAllowed() {
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return kMaxAheadFiles;
  }
  return std::clamp<size_t>(limit.rlim_cur / 4, 1, kMaxAheadFiles);
}

}  // namespace

// What reading one unit gave.
struct ReadAhead::Outcome {
  FileBytes bytes;
  UniqueFd file;
  bool mbox = false;
  bool folder = false;
  std::vector<MailInput> listing;  // a folder's inputs
  std::exception_ptr error;
};

ReadAhead::ReadAhead(std::vector<std::string> args, const InputOptions& options)
    : options_(options), maxAheadFiles_(AheadFilesAllowed()), args_(std::move(args)) {
  reader_ = std::thread(&ReadAhead::Read, this);
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  forReader_.notify_one();
  reader_.join();
}

size_t ReadAhead::Pending() const {
  return listing_.size() - nextListed_ + args_.size() - nextArg_;
}

// The next input becomes a unit of its own; the path leaves the arguments,
// so they shrink as the run goes.
ReadAhead::Unit& ReadAhead::StartNext() {
  if (nextListed_ < listing_.size()) {
    MailInput& input = listing_[nextListed_++];
    return units_.emplace_back(std::move(input.path), true, input.mbox);
  }
  return units_.emplace_back(std::move(args_[nextArg_++]), false, false);
}

// The next unit to take is read whatever is held, so that the caller is never
// kept waiting by what it has yet to take.
bool ReadAhead::CanRead() const {
  return Pending() > 0 &&
         (units_.empty() || (units_.size() < maxAheadFiles_ && reserved_ < kMaxAheadBytes));
}

// Whether the caller, waiting, should take what there is.
bool ReadAhead::Ready() const {
  if (units_.empty()) return Pending() == 0;
  if (!units_.front().done) return false;
  return done_ >= kWakeFiles || reserved_ >= kWakeBytes || readerWaits_;
}

template <class Predicate>
void ReadAhead::ReaderWait(std::unique_lock<std::mutex>& lock, Predicate ready) {
  if (ready()) return;
  readerWaits_ = true;
  // No batch is coming while the reader waits: the caller takes what there is.
  if (takerWaits_ && Ready()) forTaker_.notify_one();
  forReader_.wait(lock, ready);
  readerWaits_ = false;
}

void ReadAhead::Read() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ReaderWait(lock, [this] { return stop_ || CanRead(); });
    if (stop_) return;
    Unit& unit = StartNext();
    lock.unlock();
    Outcome outcome = ReadUnit(unit, lock);
    lock.lock();
    if (stop_) return;
    Complete(unit, std::move(outcome));
  }
}

// Called and returns without the lock. The unit stays where it is: the caller
// only takes units that are done, and only this thread adds any.
ReadAhead::Outcome ReadAhead::ReadUnit(Unit& unit, std::unique_lock<std::mutex>& lock) {
  Outcome outcome;
  outcome.mbox = unit.input.mbox;
  // An mbox found in a folder is only opened when its turn comes.
  if (unit.listed && outcome.mbox) return outcome;
  try {
    InputFile file(unit.input.path);
    if (!unit.listed && file.IsFolder()) {
      outcome.folder = true;
      outcome.listing = ListFolder(unit.input.path, options_);
    } else if (!unit.listed && options_.mbox) {
      outcome.mbox = true;
    } else {
      file.CheckMail();
      if (Reserve(unit, file.Size(), lock)) {
        outcome.bytes = file.ReadAll();
        outcome.file = file.Release();
      }
    }
  } catch (...) {
    outcome.error = std::current_exception();
  }
  return outcome;
}

// Counts a file's bytes against the bound before it is read; false when the
// reading stops meanwhile.
bool ReadAhead::Reserve(Unit& unit, size_t size, std::unique_lock<std::mutex>& lock) {
  lock.lock();
  ReaderWait(lock, [&] {
    return stop_ || &unit == &units_.front() || reserved_ + size <= kMaxAheadBytes;
  });
  reserved_ += size;
  unit.reserved = size;
  bool go = !stop_;
  lock.unlock();
  return go;
}

void ReadAhead::Complete(Unit& unit, Outcome outcome) {
  if (outcome.folder && !outcome.error) {
    // The folder's inputs take its place: it is the last unit, and they are
    // the next ones to read.
    units_.pop_back();
    listing_ = std::move(outcome.listing);
    nextListed_ = 0;
  } else {
    unit.done = true;
    // The size fstat gave may not be what was read.
    reserved_ = reserved_ - unit.reserved + outcome.bytes.size;
    unit.reserved = outcome.bytes.size;
    unit.input.mbox = outcome.mbox;
    unit.input.bytes = std::move(outcome.bytes);
    unit.input.file = std::move(outcome.file);
    unit.input.error = outcome.error;
    ++done_;
  }
  if (takerWaits_ && Ready()) forTaker_.notify_one();
}

bool ReadAhead::Take(ReadInput& input, size_t& known) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (units_.empty() || !units_.front().done) {
    takerWaits_ = true;
    forTaker_.wait(lock, [this] { return Ready(); });
    takerWaits_ = false;
  }
  if (units_.empty()) return false;
  known = taken_ + units_.size() + Pending();
  Unit& unit = units_.front();
  input = std::move(unit.input);
  reserved_ -= unit.reserved;
  --done_;
  ++taken_;
  units_.pop_front();
  if (readerWaits_) forReader_.notify_one();
  return true;
}
