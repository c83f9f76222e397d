// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// The iconv name of a Windows code page, as Outlook's .msg files and TNEF
// give them: CP932 for the Japanese mail code pages (ISO-2022-JP, EUC-JP),
// whose 8-bit text a Japanese system wrote in its ANSI code page; "CPn" for
// one without a name of its own.
std::string CodePageCharset(int codePage);
