// SPDX-License-Identifier: MIT
#pragma once

#include <gsf/gsf.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One storage (folder) of an OLE compound file, read through libgsf's MS-OLE
// reader. libgsf because it is in Debian, LGPL, well kept (GNOME's office
// programs read their documents with it) and built on GLib, as GMime is:
// the same stack on Linux and in the Windows build.
class Storage {
 public:
  // Opens the file held in bytes, which must outlive it; throws MsgError
  // for bytes that are no readable compound file.
  static Storage Open(std::string_view bytes);
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;
  Storage(Storage&& other) noexcept
      : infile_(std::exchange(other.infile_, nullptr)), budget_(std::move(other.budget_)) {}
  ~Storage();

  // The names of its streams and storages.
  std::vector<std::string> Children() const;
  // The storage of that name, if there is one.
  std::optional<Storage> Folder(const std::string& name) const;
  // The whole stream of that name, if there is one. Throws MsgError when
  // it cannot be read to its stated size.
  std::optional<std::string> Stream(const std::string& name) const;

 private:
  Storage(GsfInfile* infile, std::shared_ptr<size_t> budget)
      : infile_(infile), budget_(std::move(budget)) {}
  GsfInfile* infile_;
  // Bytes the whole file's streams may still give: a FAT that loops makes
  // streams no longer than the file, but it could make many of them.
  std::shared_ptr<size_t> budget_;
};
