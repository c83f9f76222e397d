// SPDX-License-Identifier: MIT
// Outlook's .msg reader on any bytes: never a crash, a hang or a leak, and
// memory bounded (libFuzzer's -timeout and -rss_limit_mb); a message given
// back holds no NUL, which would end it for the byte copy. The compressed
// RTF and wrapped HTML readers take the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "outlook/msg_message.h"
#include "outlook/rtf_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    if (auto message = MessageOfMsg(bytes)) {
      if (message->find('\0') != std::string::npos) std::abort();
    }
  } catch (const MsgError&) {
  }
  try {
    DecompressRtf(bytes);
  } catch (const MsgError&) {
  }
  HtmlInRtf(bytes);
  return 0;
}
