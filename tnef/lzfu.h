// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class LzfuKind { kCompressed, kStored, kUnknown };  // "LZFu", "MELA"

// The header of compressed RTF, as its writer gave it: the sizes are the
// sender's word.
struct LzfuHeader {
  uint32_t compressedSize;  // counted from after its own field
  uint32_t rawSize;
  LzfuKind kind;
};

// Nothing for bytes shorter than a header.
std::optional<LzfuHeader> LzfuHeaderOf(std::string_view bytes);

enum class LzfuResult {
  kOk,
  kTooLarge,  // out holds the first limit bytes
  kBroken,    // out holds what came before the fault
};

// Undoes the compression of RTF in Outlook's messages (PR_RTF_COMPRESSED,
// "LZFu", or "MELA" stored as it is), in .msg files and TNEF alike. At most
// limit bytes are written, so a stream that claims or unpacks to gigabytes
// costs no more than that.
LzfuResult DecompressRtf(std::string_view bytes, size_t limit, std::string& out);
