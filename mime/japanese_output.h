// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// The Japanese output charsets are written from code page 932, which glibc's
// iconv and Windows convert alike, so that both systems write the same
// records: Shift_JIS as code page 932 itself (NEC's and IBM's characters
// included, as Japanese mailers read it), EUC-JP and ISO-2022-JP by the
// arithmetic of JIS rows and cells (NEC's row 13 and the NEC-selected IBM
// rows kept, as Windows' EUC-JP does). What has no place in JIS X 0208's
// 94 rows becomes 〓.
enum class JapaneseOutput { kNone, kShiftJis, kEucJp, kIso2022Jp };

// Which of them an output charset name means, kNone for any other.
JapaneseOutput JapaneseOutputOf(std::string_view name);

// Code page 932 text rewritten in charset. ISO-2022-JP has no half-width
// katakana: they are written full-width, a voiced mark joined to its kana;
// the text ends in ASCII, as every line of the import text must.
std::string FromCp932(std::string_view cp932, JapaneseOutput charset);
