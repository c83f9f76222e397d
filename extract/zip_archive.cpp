// SPDX-License-Identifier: MIT
#include "extract/zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <cctype>

#include "extract/extracted_text.h"

namespace {

// Part names are compared as the packaging format says: "\\" read as "/",
// ASCII letters without case.
std::string PartKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    // "Word\A.XML" becomes "word/a.xml". The cast to unsigned char is needed because tolower is
    // undefined for the negative values that UTF-8 bytes may have as char.
    c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return key;
}

}  // namespace

ZipArchive::ZipArchive(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller and libzip does not copy it: bytes must outlive this
  // object.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source != nullptr) archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
  // Only a successful open takes the source over; after a failed one it is still ours to free.
  if (archive_ == nullptr && source != nullptr) zip_source_free(source);
  zip_error_fini(&error);
  if (archive_ == nullptr) throw ExtractionError("壊れた zip です");
  zip_int64_t count = zip_get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0);
    if (name == nullptr) continue;
    // The index is kept because the folded key may differ from the name the archive holds.
    entries_.emplace(PartKey(name), static_cast<uint64_t>(i));
  }
}

ZipArchive::~ZipArchive() { zip_discard(archive_); }

bool ZipArchive::Has(const std::string& name) const { return entries_.contains(PartKey(name)); }

std::optional<std::string> ZipArchive::Read(const std::string& name) const {
  auto entry = entries_.find(PartKey(name));
  if (entry == entries_.end()) return std::nullopt;
  zip_file_t* file = zip_fopen_index(archive_, entry->second, 0);
  if (file == nullptr) throw ExtractionError("壊れた zip です");
  std::string content;
  char buffer[1 << 16];
  zip_int64_t got;
  // The sizes in the directory are the sender's word: the bytes unpacked
  // are counted instead.
  while ((got = zip_fread(file, buffer, sizeof buffer)) > 0) {
    // Checked before appending, so content never passes kMaxEntryBytes; an entry of exactly that
    // size is still read.
    if (content.size() + static_cast<size_t>(got) > kMaxEntryBytes) {
      zip_fclose(file);
      throw ExtractionError("展開すると大きすぎます");
    }
    content.append(buffer, static_cast<size_t>(got));
  }
  zip_fclose(file);
  // 0 ends the loop at the entry's end, a negative count on a read error: what was unpacked until
  // then is dropped, not returned as whole.
  if (got < 0) throw ExtractionError("壊れた zip です");
  return content;
}
