// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "conversion/inputs/input_file.h"
#include "conversion/inputs/mail_inputs.h"

// One input as it was read.
struct ReadInput {
  std::string path;
  bool mbox = false;   // an mbox, which the caller reads message by message
  bool found = false;  // met while walking a folder, not named by the user
  FileBytes bytes;     // a message file's bytes
  // The message file, still open (and under the shared lock its check took):
  // closing it costs the system as much as a read, so the caller does it.
  SystemFile file;
  std::exception_ptr error;
};

// Reads the inputs the arguments name, in order, on a thread of its own
// ahead of the caller, from the first Take on. An argument is opened once: a file is read from
// there, a folder listed (ListFolder) and its inputs read in its place. What is held ahead is
// bounded in files and bytes; the caller always gets the inputs in order, each with its error if it
// could not be read. An input named by the user that is the output file (options.output) fails with
// SameFileError. Where the process runs out of descriptors, reading waits until the caller holds no
// input open, down to no file ahead. Dropped, it stops at once, also in the middle of a folder's
// listing.
class ReadAhead {
 public:
  ReadAhead(std::vector<std::string> args, const InputOptions& options);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next input, waiting for it if need be; false after the last. known
  // is the number of inputs known so far, a folder not yet listed counting
  // as one.
  bool Take(ReadInput& input, size_t& known);

 private:
  struct Unit {
    Unit(std::string path, bool listed, bool mbox) : listed(listed) {
      input.path = std::move(path);
      input.mbox = mbox;
      input.found = listed;
    }
    ReadInput input;  // what the caller gets, once done
    bool listed;      // from a folder's listing, so no folder itself
    bool done = false;
    size_t reserved = 0;  // bytes counted against the bound
  };
  struct Outcome;

  void Read();
  Outcome ReadUnit(Unit& unit, std::unique_lock<std::mutex>& lock);
  void ReadInto(Unit& unit, Outcome& outcome, std::unique_lock<std::mutex>& lock);
  bool AwaitDescriptors(Unit& unit, std::unique_lock<std::mutex>& lock);
  void SetListing(bool listing, std::unique_lock<std::mutex>& lock);
  void Fail(std::exception_ptr error);
  bool Reserve(Unit& unit, size_t size, std::unique_lock<std::mutex>& lock);
  void Complete(Unit& unit, Outcome outcome);
  template <class Predicate>
  void ReaderWait(std::unique_lock<std::mutex>& lock, Predicate ready);
  size_t Pending() const;
  Unit& StartNext();
  bool CanRead() const;
  bool Ready() const;

  const InputOptions options_;
  const size_t maxAheadFiles_;
  std::mutex mutex_;
  std::condition_variable forTaker_;
  std::condition_variable forReader_;
  // Not yet reached: the rest of the folder being read, then the rest of the
  // arguments.
  std::vector<MailInput> listing_;
  size_t nextListed_ = 0;
  std::vector<std::string> args_;
  size_t nextArg_ = 0;
  std::deque<Unit> units_;  // being read or read, from the next to take on
  size_t taken_ = 0;
  size_t done_ = 0;      // units read and not yet taken
  size_t reserved_ = 0;  // bytes of those units
  bool readerWaits_ = false;
  bool readerLists_ = false;  // listing a folder, which may take long
  bool takerWaits_ = false;
  bool stop_ = false;
  std::atomic<bool> stopping_{false};  // stop_, for a listing to look at
  std::exception_ptr failed_;          // what ended the reader itself
  std::thread reader_;
};
