// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct zip;

// A zip in memory, read with libzip.
class ZipArchive {
 public:
  // Throws ExtractionError when the bytes are no zip libzip can read.
  explicit ZipArchive(std::string_view bytes);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Names are part names: "/" between folders, whichever of "/" and "\\"
  // the writer used, and letters in either case.
  bool Has(const std::string& name) const;
  // The unpacked entry, or nothing when there is no such entry. Throws
  // ExtractionError when it cannot be unpacked or unpacks beyond
  // kMaxEntryBytes, whatever size its directory claims.
  std::optional<std::string> Read(const std::string& name) const;

  static constexpr size_t kMaxEntryBytes = size_t{64} << 20;

 private:
  zip* archive_ = nullptr;
  std::map<std::string, uint64_t> entries_;  // by part name
};
