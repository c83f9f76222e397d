// SPDX-License-Identifier: MIT
#include "tnef/lzfu.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// The dictionary starts with the text RTF documents begin with, so that
// even the first bytes can be references into it.
constexpr std::string_view kPrebuilt =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss "
    "\\fmodern \\fscript \\fdecor MS Sans SerifSymbolArialTimes New RomanCourier"
    "{\\colortbl\\red0\\green0\\blue0\r\n\\par \\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
constexpr uint32_t kCompressed = 0x75465A4C;  // "LZFu"
constexpr uint32_t kStored = 0x414C454D;      // "MELA"
constexpr size_t kHeader = 16;
constexpr size_t kWindow = 4096;

// The caller must make sure that four bytes exist from at on. The casts to unsigned char keep
// bytes above 0x7F from being sign-extended into the higher ones.
uint32_t Le32(std::string_view bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

}  // namespace

std::optional<LzfuHeader> LzfuHeaderOf(std::string_view bytes) {
  if (bytes.size() < kHeader) return std::nullopt;
  uint32_t kind = Le32(bytes, 8);
  return LzfuHeader{Le32(bytes, 0), Le32(bytes, 4),
                    kind == kCompressed ? LzfuKind::kCompressed
                    : kind == kStored   ? LzfuKind::kStored
                                        : LzfuKind::kUnknown};
}

LzfuResult DecompressRtf(std::string_view bytes, size_t limit, std::string& out) {
  out.clear();
  std::optional<LzfuHeader> header = LzfuHeaderOf(bytes);
  if (!header || header->kind == LzfuKind::kUnknown) return LzfuResult::kBroken;
  // The compressed size is only trusted as far as the bytes go, the raw one
  // only as a hint.
  size_t compressed = header->compressedSize;
  size_t raw = header->rawSize;
  std::string_view data = bytes.substr(kHeader);
  // The compressed size also counts the 12 header bytes after its own field, so 20 means 8 bytes
  // of data. Testing for less than 12 first keeps the subtraction from wrapping. When shortened,
  // whatever bytes exist are still decoded.
  bool shortened = compressed < 12 || compressed - 12 > data.size();
  if (!shortened) data = data.substr(0, compressed - 12);
  if (header->kind == LzfuKind::kStored) {
    out.assign(data.substr(0, limit));
    if (data.size() > limit) return LzfuResult::kTooLarge;
    return shortened ? LzfuResult::kBroken : LzfuResult::kOk;
  }
  // Capped by limit, so that a huge claimed size can't force a huge allocation.
  out.reserve(std::min(raw, limit));

  std::array<char, kWindow> window{};
  std::copy(kPrebuilt.begin(), kPrebuilt.end(), window.begin());
  size_t write = kPrebuilt.size();
  size_t at = 0;
  while (at < data.size()) {
    auto control = static_cast<unsigned char>(data[at++]);
    // Each control byte describes up to eight items, lowest bit first: 0 is a literal byte, 1 a
    // two-byte reference.
    for (int bit = 0; bit < 8; ++bit) {
      if (at >= data.size()) return LzfuResult::kBroken;
      if ((control & (1u << bit)) == 0) {
        if (out.size() >= limit) return LzfuResult::kTooLarge;
        window[write] = data[at++];
        out += window[write];
        write = (write + 1) % kWindow;
        continue;
      }
      if (at + 1 >= data.size()) return LzfuResult::kBroken;
      unsigned reference =
          static_cast<unsigned char>(data[at]) << 8 | static_cast<unsigned char>(data[at + 1]);
      at += 2;
      // The upper 12 bits are a position in the window, the lower 4 the length less 2: 0x1234
      // gives offset 291 and length 6. An offset therefore can't exceed the window's 4096 bytes.
      size_t offset = reference >> 4;
      size_t length = (reference & 0x0F) + 2;
      // A reference to where the next byte would go ends the data.
      if (offset == write) return LzfuResult::kOk;
      // Copied byte by byte because the source may overlap what is being written: with write at
      // 300, offset 299 and length 4 repeat the last character four times. A block copy would read
      // bytes not yet set.
      for (size_t i = 0; i < length; ++i) {
        if (out.size() >= limit) return LzfuResult::kTooLarge;
        char c = window[(offset + i) % kWindow];
        window[write] = c;
        out += c;
        write = (write + 1) % kWindow;
      }
    }
  }
  // Reached when the data ends exactly after a full group of eight items, without an end
  // reference.
  return shortened ? LzfuResult::kBroken : LzfuResult::kOk;
}
