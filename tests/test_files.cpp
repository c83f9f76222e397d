// SPDX-License-Identifier: MIT
#include "tests/test_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

// A new folder of a random name, as mkdtemp makes, on every system.
TempDir::TempDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mail2ren-test-" + std::to_string(random()));
    // False means the name was already there, so a folder is adopted only when this call made it,
    // and a clash draws another number; other failures throw.
    if (std::filesystem::create_directory(folder)) {
      path_ = folder.generic_string();
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests take permissions away; give them back so everything can be removed.
  namespace fs = std::filesystem;
  // Each entry gets its permissions before the increment that descends into it, so a locked folder
  // can be opened by the time the walk enters it.
  for (fs::recursive_directory_iterator entry(path_, ignored), end; !ignored && entry != end;
       entry.increment(ignored)) {
    fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  // The overload with an error code reports a failed removal there instead of throwing from the
  // destructor.
  fs::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::Names() const {
  std::vector<std::string> names;
  for (auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no set order, so tests can compare the list only once it is sorted.
  std::sort(names.begin(), names.end());
  return names;
}

std::filesystem::path PathOf(const std::string& utf8) {
  // The char8_t string makes the path read the bytes as UTF-8; a plain string would go through the
  // code page on Windows.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  // An empty file sets the failbit of bytes here, yet str() still returns the empty text.
  bytes << in.rdbuf();
  return bytes.str();
}

std::string CrLfText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string SubjectOrder(const std::string& path) {
  std::string order;
  std::string text = ReadFile(path);
  for (size_t at = text.find("#T "); at != std::string::npos; at = text.find("#T ", at + 1)) {
    // The mark is three bytes long: "#T C" and later "#T B" give "CB".
    order += text[at + 3];
  }
  return order;
}

std::string FixturePath(std::string_view name) {
  return std::string(TEST_FIXTURES) + "/" + std::string(name);
}
