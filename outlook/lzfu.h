// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// A .msg that cannot be read as one: the reason, in English, for the user.
class MsgError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The most RTF a message body may hold once decompressed: well above any
// mail's, far below what a lying size would have the reader allocate.
inline constexpr size_t kMaxRtfBytes = 64u << 20;

// The RTF of PR_RTF_COMPRESSED: LZFu-compressed or stored ("MELA"), as
// Outlook writes it. Throws MsgError for a header that does not fit the
// stream, an unknown kind or a raw size over kMaxRtfBytes; output never
// passes the raw size the header gives.
std::string DecompressRtf(std::string_view stream);
