// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Pieces of the RFC 5322 message a .msg is written out as.

// A header value: as it is when ASCII, else RFC 2047 encoded words in
// UTF-8 (base64), each whole characters and at most 75 bytes.
std::string HeaderText(std::string_view utf8);

// "Name <address>", the name quoted or encoded as it needs; the name alone
// or the address alone when the other is missing.
std::string Mailbox(std::string_view name, std::string_view address);

// A FILETIME (100 ns since 1601) as an RFC 5322 date in UTC; empty for one
// before 1970 or past 9999.
std::string MailDate(uint64_t filetime);

// base64 in lines of 76, each ended by CR LF.
std::string Base64Lines(std::string_view bytes);

// Text with CR LF line ends and no NUL (a NUL would end the mail for the
// byte copy): lone CR and LF become CR LF.
std::string CrlfText(std::string_view text);

// A Content-Type or Content-Disposition parameter: name="value" when ASCII,
// RFC 2231 name*=UTF-8''... when not.
std::string Parameter(std::string_view name, std::string_view utf8);
