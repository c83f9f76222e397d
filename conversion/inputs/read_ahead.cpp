// SPDX-License-Identifier: MIT
#include "conversion/inputs/read_ahead.h"

#include <algorithm>
#include <memory>
#include <new>

#include "conversion/inputs/mbox_separator.h"
#include "conversion/inputs/same_file_error.h"
#include "conversion/run/conversion_error.h"
#include "conversion/run/messages.h"
#include "conversion/run/translation.h"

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
  return std::clamp<size_t>(OpenFilesAllowed(4 * kMaxAheadFiles) / 4, 1, kMaxAheadFiles);
}

}  // namespace

// What reading one unit gave.
struct ReadAhead::Outcome {
  FileBytes bytes;
  SystemFile file;
  bool mbox = false;
  bool folder = false;
  std::vector<MailInput> listing;  // a folder's inputs
  std::exception_ptr error;
};

ReadAhead::ReadAhead(std::vector<std::string> args, const InputOptions& options)
    : options_(options), maxAheadFiles_(AheadFilesAllowed()), args_(std::move(args)) {}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    stopping_ = true;
  }
  forReader_.notify_one();
  if (reader_.joinable()) reader_.join();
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
  if (failed_) return true;
  if (units_.empty()) return Pending() == 0;
  if (!units_.front().done) return false;
  return done_ >= kWakeFiles || reserved_ >= kWakeBytes || readerWaits_ || readerLists_;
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
  try {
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
  } catch (...) {
    // Memory ran out for the reader's own lists: the caller learns it with
    // the next input it takes.
    if (!lock.owns_lock()) lock.lock();
    Fail(std::current_exception());
  }
}

void ReadAhead::Fail(std::exception_ptr error) {
  failed_ = std::move(error);
  if (takerWaits_) forTaker_.notify_one();
}

// Called and returns without the lock. The unit stays where it is: the caller
// only takes units that are done, and only this thread adds any.
ReadAhead::Outcome ReadAhead::ReadUnit(Unit& unit, std::unique_lock<std::mutex>& lock) {
  Outcome outcome;
  outcome.mbox = unit.input.mbox;
  try {
    for (bool lastTry = false;; lastTry = true) {
      try {
        ReadInto(unit, outcome, lock);
        break;
      } catch (const OutOfDescriptors&) {
        if (lastTry || !AwaitDescriptors(unit, lock)) throw;
        outcome = Outcome{};
        outcome.mbox = unit.input.mbox;
      }
    }
  } catch (const std::bad_alloc&) {
    outcome.error = std::make_exception_ptr(InputOpenError(
        std::string(messages::kCannotOpenInput), unit.input.path, Translated("not enough memory")));
  } catch (...) {
    outcome.error = std::current_exception();
  }
  return outcome;
}

void ReadAhead::ReadInto(Unit& unit, Outcome& outcome, std::unique_lock<std::mutex>& lock) {
  auto file = std::make_unique<InputFile>(unit.input.path);
  if (!unit.listed) {
    if (options_.output && !options_.outputMayBeNamed && file->Is(*options_.output)) {
      throw SameFileError("the output is an input", unit.input.path, options_.outputPath);
    }
    if (file->IsFolder()) {
      // Only its listing is needed, not the descriptor: one fewer held.
      file.reset();
      SetListing(true, lock);
      try {
        outcome.listing = ListFolder(unit.input.path, options_, &stopping_);
      } catch (...) {
        SetListing(false, lock);
        throw;
      }
      SetListing(false, lock);
      outcome.folder = true;
      return;
    }
    outcome.mbox = options_.mbox;
  }
  file->CheckMail();
  if (unit.listed && !outcome.mbox && options_.mboxByFirstLine) {
    outcome.mbox = BeginsWithMboxSeparator(file->Head(kMaxSeparatorLine + 1));
  }
  // An mbox is read by the caller, from the descriptor opened here: each
  // name is opened once, and the caller needs none of its own.
  if (outcome.mbox) {
    outcome.file = file->Release();
    return;
  }
  if (Reserve(unit, file->Size(), lock)) {
    outcome.bytes = file->ReadAll();
    outcome.file = file->Release();
  }
}

// The caller, waiting while a folder is listed, takes what there is rather
// than wait for the listing's end.
void ReadAhead::SetListing(bool listing, std::unique_lock<std::mutex>& lock) {
  lock.lock();
  readerLists_ = listing;
  if (takerWaits_ && Ready()) forTaker_.notify_one();
  lock.unlock();
}

// Out of descriptors, the unit waits until it is the next to take and the
// caller waits for it, holding no input open; false when the reading stops
// meanwhile.
bool ReadAhead::AwaitDescriptors(Unit& unit, std::unique_lock<std::mutex>& lock) {
  lock.lock();
  ReaderWait(lock, [&] { return stop_ || (&unit == &units_.front() && takerWaits_); });
  bool go = !stop_;
  lock.unlock();
  return go;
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
  // Started by the first call, not before: what the caller opens before the
  // run (the output) must not compete with the reader for the descriptors
  // a low limit leaves.
  if (!reader_.joinable()) reader_ = std::thread(&ReadAhead::Read, this);
  std::unique_lock<std::mutex> lock(mutex_);
  if (units_.empty() || !units_.front().done) {
    takerWaits_ = true;
    // A reader short of descriptors waits for the caller to hold none.
    if (readerWaits_) forReader_.notify_one();
    forTaker_.wait(lock, [this] { return Ready(); });
    takerWaits_ = false;
  }
  if (failed_ && (units_.empty() || !units_.front().done)) std::rethrow_exception(failed_);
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
