// SPDX-License-Identifier: MIT
#pragma once

#include <glib-object.h>

#include <memory>

// Owners for GLib objects and strings, so C++ code never leaks or frees twice.
struct GObjectUnref {
  void operator()(void* object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
  void operator()(void* memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFree>;
