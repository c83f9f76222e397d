// SPDX-License-Identifier: MIT
#include "outlook/compound_file.h"

#include <memory>

#include "outlook/lzfu.h"

namespace {

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// libgsf says what it finds wrong in a file through GLib's log: a critical
// means it left part of the file out (a directory entry it refused), which
// must fail the file rather than drop an attachment unseen; its warnings
// are about what it could still read. Neither is printed.
thread_local bool complained = false;

void Quiet(const gchar*, GLogLevelFlags level, const gchar*, gpointer) {
  if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR)) complained = true;
}

void CheckComplaints(const char* reason) {
  if (complained) {
    complained = false;
    throw MsgError(reason);
  }
}

}  // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LEAK_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(LEAK_SANITIZER)
// libgsf 1.14.50 keeps the directory entries of a broken file that it
// refuses, a few hundred bytes a file: not ours to free, and no leak of the
// program's own for the sanitizers to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libgsf-1.so\n"; }
#endif

Storage Storage::Open(std::string_view bytes) {
  std::unique_ptr<GsfInput, Unref> input(GSF_INPUT(
      gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), FALSE)));
  static const guint handler = g_log_set_handler(
      "libgsf:msole", GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
      Quiet, nullptr);
  (void)handler;
  complained = false;
  GError* error = nullptr;
  GsfInfile* infile = gsf_infile_msole_new(input.get(), &error);
  if (infile == nullptr) {
    std::string reason = "broken compound file";
    if (error != nullptr) {
      reason += std::string(" (") + error->message + ")";
      g_error_free(error);
    }
    throw MsgError(reason);
  }
  if (complained) g_object_unref(infile);
  CheckComplaints("broken compound file (an inconsistent directory)");
  // All streams together may give a few times the file, no more.
  return Storage(infile, std::make_shared<size_t>(bytes.size() * 4 + (1u << 20)));
}

Storage::~Storage() {
  if (infile_ != nullptr) g_object_unref(infile_);
}

std::vector<std::string> Storage::Children() const {
  std::vector<std::string> names;
  int count = gsf_infile_num_children(infile_);
  for (int i = 0; i < count; ++i) {
    const char* name = gsf_infile_name_by_index(infile_, i);
    if (name != nullptr) names.emplace_back(name);
  }
  return names;
}

std::optional<Storage> Storage::Folder(const std::string& name) const {
  GsfInput* child = gsf_infile_child_by_name(infile_, name.c_str());
  if (complained && child != nullptr) g_object_unref(child);
  CheckComplaints("broken compound file (a storage that cannot be read)");
  if (child == nullptr) return std::nullopt;
  if (!GSF_IS_INFILE(child) || gsf_infile_num_children(GSF_INFILE(child)) < 0) {
    g_object_unref(child);
    return std::nullopt;
  }
  return Storage(GSF_INFILE(child), budget_);
}

std::optional<std::string> Storage::Stream(const std::string& name) const {
  GsfInput* child = gsf_infile_child_by_name(infile_, name.c_str());
  if (child == nullptr) return std::nullopt;
  std::unique_ptr<GsfInput, Unref> stream(child);
  // A storage of that name is no stream.
  if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) return std::nullopt;
  gsf_off_t size = gsf_input_size(child);
  if (size < 0 || static_cast<unsigned long long>(size) > *budget_) {
    throw MsgError("a stream larger than the file (" + name + ")");
  }
  *budget_ -= static_cast<size_t>(size);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (size > 0 &&
      gsf_input_read(child, bytes.size(), reinterpret_cast<guint8*>(bytes.data())) == nullptr) {
    throw MsgError("a stream runs past the end of the file (" + name + ")");
  }
  return bytes;
}
