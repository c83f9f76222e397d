// SPDX-License-Identifier: MIT
#include "unicode/code_page_charset.h"

// Looks for the code page among the listed exceptions, then in the ISO 8859 range, and else puts
// "CP" before the number, so 1252 gives "CP1252". No number is refused; whether a converter knows
// the name shows only when it is used.
std::string CodePageCharset(int codePage) {
  switch (codePage) {
    case 65001:
      return "UTF-8";
    case 1200:
      return "UTF-16LE";
    case 1201:
      return "UTF-16BE";
    case 20127:
      return "ASCII";
    case 932:
    case 50220:
    case 50221:
    case 50222:
    case 51932:
      return "CP932";
    case 20932:
      return "EUC-JP";
    case 936:
      return "GBK";
    case 54936:
      return "GB18030";
    case 950:
      return "BIG5";
    case 51949:
      return "EUC-KR";
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    case 28605:
      return "ISO-8859-15";
    default:
      break;
  }
  // 28592 gives "ISO-8859-2"; 28605 lies outside this range and so has its own case above.
  if (codePage >= 28591 && codePage <= 28599) return "ISO-8859-" + std::to_string(codePage - 28590);
  return "CP" + std::to_string(codePage);
}
