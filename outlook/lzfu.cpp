// SPDX-License-Identifier: MIT
#include "outlook/lzfu.h"

#include <array>
#include <cstdint>

namespace {

// The dictionary's first bytes, which every compressed RTF may refer to.
constexpr std::string_view kPrebuffer =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern "
    "\\fscript \\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0"
    "\\blue0\r\n\\par \\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
static_assert(kPrebuffer.size() == 207);

constexpr uint32_t kCompressed = 0x75465A4C;  // "LZFu"
constexpr uint32_t kStored = 0x414C454D;      // "MELA"
constexpr size_t kHeader = 16;

uint32_t Le32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
  return value;
}

}  // namespace

std::string DecompressRtf(std::string_view stream) {
  if (stream.size() < kHeader) throw MsgError("compressed RTF shorter than its header");
  uint32_t compressedSize = Le32(stream, 0);
  uint32_t rawSize = Le32(stream, 4);
  uint32_t kind = Le32(stream, 8);
  // The size counts from after its own field; a stream cut short is read as
  // far as it goes, one that claims less than its header is broken.
  if (compressedSize < kHeader - 4)
    throw MsgError("compressed RTF with a size shorter than its header");
  if (rawSize > kMaxRtfBytes) throw MsgError("compressed RTF claims more than 64 MiB");
  std::string_view data = stream.substr(kHeader, compressedSize - (kHeader - 4));
  if (kind == kStored) return std::string(data.substr(0, rawSize));
  if (kind != kCompressed) throw MsgError("compressed RTF of an unknown kind");

  std::array<char, 4096> dictionary{};
  std::copy(kPrebuffer.begin(), kPrebuffer.end(), dictionary.begin());
  size_t write = kPrebuffer.size();
  std::string out;
  // A reference gives at most 17 bytes for 2, so the input bounds the output
  // whatever the header says.
  out.reserve(std::min<size_t>(rawSize, data.size() * 9));
  size_t at = 0;
  while (at < data.size() && out.size() < rawSize) {
    uint8_t control = uint8_t(data[at++]);
    for (int bit = 0; bit < 8 && out.size() < rawSize; ++bit) {
      if ((control & (1u << bit)) == 0) {
        if (at >= data.size()) return out;
        char c = data[at++];
        out += c;
        dictionary[write] = c;
        write = (write + 1) % dictionary.size();
        continue;
      }
      if (at + 2 > data.size()) return out;
      unsigned reference = (unsigned(uint8_t(data[at])) << 8) | uint8_t(data[at + 1]);
      at += 2;
      size_t offset = reference >> 4;
      size_t length = (reference & 0xF) + 2;
      // A reference to where the next byte goes ends the text.
      if (offset == write) return out;
      for (size_t i = 0; i < length && out.size() < rawSize; ++i) {
        char c = dictionary[(offset + i) % dictionary.size()];
        out += c;
        dictionary[write] = c;
        write = (write + 1) % dictionary.size();
      }
    }
  }
  return out;
}
