// SPDX-License-Identifier: MIT
#include "extract/zip_archive.h"

#include <zip.h>

#include "extract/extracted_text.h"

ZipArchive::ZipArchive(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source != nullptr) archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive_ == nullptr && source != nullptr) zip_source_free(source);
  zip_error_fini(&error);
  if (archive_ == nullptr) throw ExtractionError("壊れた zip です");
}

ZipArchive::~ZipArchive() { zip_discard(archive_); }

bool ZipArchive::Has(const std::string& name) const {
  return zip_name_locate(archive_, name.c_str(), 0) >= 0;
}

std::optional<std::string> ZipArchive::Read(const std::string& name) const {
  zip_int64_t index = zip_name_locate(archive_, name.c_str(), 0);
  if (index < 0) return std::nullopt;
  zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (file == nullptr) throw ExtractionError("壊れた zip です");
  std::string content;
  char buffer[1 << 16];
  zip_int64_t got;
  // The sizes in the directory are the sender's word: the bytes unpacked
  // are counted instead.
  while ((got = zip_fread(file, buffer, sizeof buffer)) > 0) {
    if (content.size() + static_cast<size_t>(got) > kMaxEntryBytes) {
      zip_fclose(file);
      throw ExtractionError("展開すると大きすぎます");
    }
    content.append(buffer, static_cast<size_t>(got));
  }
  zip_fclose(file);
  if (got < 0) throw ExtractionError("壊れた zip です");
  return content;
}
