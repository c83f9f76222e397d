// SPDX-License-Identifier: MIT
// The TNEF reader and the RTF decompressor on any bytes: never a crash, a
// hang or a leak, and what they give bounded by the input and the limits.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tnef/lzfu.h"
#include "tnef/tnef_reader.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr TnefLimits kLimits{3, 64, 1 << 16};

// Every file's bytes come from the input, once for each level of attached
// message they lie in.
size_t Held(const TnefMessage& message, int depth) {
  // One level past the limit stands an attached message left unread.
  Check(depth <= kLimits.depth + 1);
  Check(depth <= kLimits.depth || (message.problem == TnefProblem::kTooDeep &&
                                   message.attachments.empty() && message.rtf.empty()));
  Check(message.rtf.size() <= kLimits.rtfBytes);
  size_t held = 0;
  for (const TnefAttachment& attachment : message.attachments) {
    held += attachment.data.size();
    if (attachment.message) held += Held(*attachment.message, depth + 1);
  }
  return held;
}

size_t Count(const TnefMessage& message) {
  size_t count = message.attachments.size();
  for (const TnefAttachment& attachment : message.attachments) {
    if (attachment.message) count += Count(*attachment.message);
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TnefMessage message = ReadTnef(bytes, kLimits);
  Check(Held(message, 0) <= size * (kLimits.depth + 2));
  Check(Count(message) <= kLimits.attachments);
  Check(IsTnef(bytes) || message.problem == TnefProblem::kNotTnef);
  Check(message.problem == TnefProblem::kNone || !TnefProblemText(message.problem).empty());

  std::string rtf;
  LzfuResult result = DecompressRtf(bytes, 4096, rtf);
  Check(rtf.size() <= 4096);
  Check(result != LzfuResult::kTooLarge || rtf.size() == 4096);
  return 0;
}
