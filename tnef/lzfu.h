// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class LzfuResult {
  kOk,
  kTooLarge,  // out holds the first limit bytes
  kBroken,    // out holds what came before the fault
};

// Undoes the compression of RTF in Outlook's messages (PR_RTF_COMPRESSED,
// "LZFu", or "MELA" stored as it is). At most limit bytes are written, so a
// stream that claims or unpacks to gigabytes costs no more than that.
LzfuResult DecompressRtf(std::string_view bytes, size_t limit, std::string& out);
