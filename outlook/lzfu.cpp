// SPDX-License-Identifier: MIT
#include "outlook/lzfu.h"

#include "tnef/lzfu.h"

// The decompressor TNEF uses, its header checked first: a .msg whose header
// lies is refused with the reason, where TNEF takes what it can.
std::string DecompressRtf(std::string_view stream) {
  std::optional<LzfuHeader> header = LzfuHeaderOf(stream);
  if (!header) throw MsgError("compressed RTF shorter than its header");
  if (header->compressedSize < 12)
    throw MsgError("compressed RTF with a size shorter than its header");
  if (header->rawSize > kMaxRtfBytes) throw MsgError("compressed RTF claims more than 64 MiB");
  if (header->kind == LzfuKind::kUnknown) throw MsgError("compressed RTF of an unknown kind");
  // The raw size bounds the text; a stream cut short gives what came before.
  std::string rtf;
  DecompressRtf(stream, header->rawSize, rtf);
  return rtf;
}
