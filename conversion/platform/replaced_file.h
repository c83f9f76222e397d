// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <memory>
#include <string>

// The output's new text, in a temporary file until Commit puts it in the
// output's place in one step, keeping what the output was to the user (its
// permissions, owner, attributes). Destroyed without Commit, it leaves the
// earlier output untouched and no temporary file behind. Errors throw
// OutputError naming the output as given.
class ReplacedFile {
 public:
  explicit ReplacedFile(const std::string& path);
  ~ReplacedFile();
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;

  void Write(const char* data, size_t size);
  // Flushes to disk and replaces the output.
  void Commit();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};
