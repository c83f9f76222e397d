// SPDX-License-Identifier: MIT
#include "extract/cell_display.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "extract/xml_text.h"

namespace {

// The built-in date and time formats, as a Japanese spreadsheet shows them
// (the era formats 27-36 and 50-58 read as plain dates).
std::string BuiltInFormat(int id) {
  // An id found neither here nor in the ranges below gives an empty format, which IsDateFormat
  // takes as no date.
  static const std::map<int, std::string> kFormats = {
      {14, "yyyy/m/d"},      {15, "d-mmm-yy"},      {16, "d-mmm"},     {17, "mmm-yy"},
      {18, "h:mm AM/PM"},    {19, "h:mm:ss AM/PM"}, {20, "h:mm"},      {21, "h:mm:ss"},
      {22, "yyyy/m/d h:mm"}, {45, "mm:ss"},         {46, "[h]:mm:ss"}, {47, "mm:ss.0"}};
  if ((id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return "yyyy/m/d";
  auto found = kFormats.find(id);
  return found == kFormats.end() ? std::string() : found->second;
}

// The format code without its literal text and bracketed codes (colours,
// locales, conditions): what tells a date.
std::string CodeOnly(std::string_view format) {
  std::string code;
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c == '"') {
      // A quote that is never closed runs to the end of the format: find gives npos, and min
      // brings it back to the size.
      i = std::min(format.find('"', i + 1), format.size());
    } else if (c == '[') {
      size_t end = std::min(format.find(']', i), format.size());
      // "[h]:mm" leaves "h:mm", while "[Red]0.00" leaves "0.00", so the d of a colour is not taken
      // for a day.
      std::string_view inside = format.substr(i + 1, end - i - 1);
      // Elapsed hours, minutes, seconds are time; the rest is not.
      if (inside.find_first_not_of("hHmMsS") == std::string_view::npos) code += inside;
      i = end;
    } else if (c == '\\' || c == '_' || c == '*') {
      // Each of these takes the next character with it, so an escaped "d" is not a day.
      ++i;
    } else {
      // The cast is needed because tolower is undefined for negative values, which the bytes of
      // non-ASCII text may be as plain char.
      code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return code;
}

// Only the section before the first ";" decides. One of y, m, d, h or s left by CodeOnly makes a
// date; the quoted word in "0 \"days\"" does not.
bool IsDateFormat(std::string_view format) {
  std::string code = CodeOnly(format.substr(0, format.find(';')));
  return code != "general" && code.find_first_of("ymdhs") != std::string::npos;
}

struct DateTime {
  long year;
  unsigned month, day, hour, minute, second, weekday;  // weekday 0 = Sunday
  long hours;                                          // since the serial's day 0
};

// The days since 1970-01-01 as a date of the proleptic Gregorian calendar.
void CivilFromDays(long days, DateTime& when) {
  // Counts from 0000-03-01 instead, so that a leap day falls at the end of its year. Day 0 becomes
  // 719468: era 4, year 369 of it, day 306, which comes out as 1970-01-01.
  days += 719468;
  // Rounds down for negative days too, where plain division would round towards zero; an era is
  // 400 years of 146097 days.
  long era = (days >= 0 ? days : days - 146096) / 146097;
  long dayOfEra = days - era * 146097;
  long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months count from March as 0, and each five from there have 153 days. Day 306 gives 10, which
  // is January of the next calendar year, hence the 1 added to the year below.
  long shifted = (5 * dayOfYear + 2) / 153;
  when.day = static_cast<unsigned>(dayOfYear - (153 * shifted + 2) / 5 + 1);
  when.month = static_cast<unsigned>(shifted < 10 ? shifted + 3 : shifted - 9);
  when.year = yearOfEra + era * 400 + (when.month <= 2 ? 1 : 0);
}

// A serial date: days since 1899-12-30, where 1900-02-29 (serial 60),
// which never was, is kept as the spreadsheets keep it; or since 1904-01-01.
DateTime FromSerial(double serial, bool from1904) {
  // Rounded to whole seconds before the split, so that 0.999999 carries into the next day as
  // 0:00:00 and never shows a 60th second.
  long seconds = std::lround(serial * 86400.0);
  long days = seconds / 86400;
  long inDay = seconds % 86400;
  DateTime when{};
  if (!from1904 && days == 60) {
    when = {1900, 2, 29, 0, 0, 0, 3, 0};
  } else {
    // The day that never was shifts the serials after it by one: 59 is 1900-02-28 and 61 is
    // 1900-03-01.
    long epoch = from1904 ? -24107 : (days < 60 ? -25568 : -25569);
    CivilFromDays(days + epoch, when);
    // Day 0 was a Thursday, 4. The remainder may be as low as -6, and adding 11 rather than 4
    // keeps the sum positive.
    when.weekday = static_cast<unsigned>(((days + epoch) % 7 + 11) % 7);
  }
  // Set after both branches, since each may replace the date fields. Serial 1.5 gives 36 hours in
  // all, but hour 12 of its day.
  when.hours = seconds / 3600;
  when.hour = static_cast<unsigned>(inDay / 3600);
  when.minute = static_cast<unsigned>(inDay / 60 % 60);
  when.second = static_cast<unsigned>(inDay % 60);
  return when;
}

// Pads with zeros but never cuts: 5 at width 2 gives "05", 2024 at width 2 stays "2024".
std::string Padded(long value, size_t width) {
  std::string digits = std::to_string(value);
  return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

const std::array<const char*, 12> kMonths = {"January",   "February", "March",    "April",
                                             "May",       "June",     "July",     "August",
                                             "September", "October",  "November", "December"};
const std::array<const char*, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};

// One run of a letter in the format code, as the date shows it. "m" is the
// minute after an hour or before a second, else the month.
std::string Token(char letter, size_t count, const DateTime& when, bool minute, bool halfDay) {
  switch (letter) {
    case 'y':
      return count <= 2 ? Padded(when.year % 100, 2) : Padded(when.year, 4);
    case 'm':
      if (minute) return Padded(when.minute, count);
      if (count <= 2) return Padded(when.month, count);
      return std::string(kMonths[when.month - 1]).substr(0, count == 3 ? 3 : std::string::npos);
    case 'd':
      if (count <= 2) return Padded(when.day, count);
      return std::string(kDays[when.weekday]).substr(0, count == 3 ? 3 : std::string::npos);
    case 'h':
      // On the 12-hour clock 0 and 12 both give 12, and 13 gives 1.
      return Padded(halfDay ? (when.hour + 11) % 12 + 1 : when.hour, count);
    default:
      return Padded(when.second, count);
  }
}

// Walks the first section once; each branch adds its text and moves i past all it has read, so
// nothing is read twice.
std::string ShownDate(std::string_view format, const DateTime& when) {
  format = format.substr(0, format.find(';'));
  // Looked up before the walk, because the hour usually stands before the AM/PM that changes it.
  bool halfDay = format.find("AM/PM") != std::string_view::npos;
  std::string shown;
  char last = 0;  // the last date letter, for telling minutes from months
  for (size_t i = 0; i < format.size();) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
    if (format[i] == '"') {
      size_t end = std::min(format.find('"', i + 1), format.size());
      shown += format.substr(i + 1, end - i - 1);
      i = end + 1;
    } else if (format[i] == '[') {
      size_t end = std::min(format.find(']', i), format.size());
      std::string_view inside = format.substr(i + 1, end - i - 1);
      if (!inside.empty() && (inside[0] == 'h' || inside[0] == 'H')) {
        shown += std::to_string(when.hours);
      }
      i = end + 1;
    } else if (format[i] == '\\' && i + 1 < format.size()) {
      shown += format[i + 1];
      i += 2;
    } else if (c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 's') {
      size_t count = 1;
      while (i + count < format.size() &&
             std::tolower(static_cast<unsigned char>(format[i + count])) == c) {
        ++count;
      }
      size_t next = format.find_first_of("sS", i + count);
      // In "m/d h:mm:ss" the first m is a month, as a d stands between it and the s; the mm is
      // minutes, as it follows h. In "mm:ss" the s alone decides.
      bool minute =
          c == 'm' &&
          (last == 'h' || (next != std::string_view::npos &&
                           format.substr(i + count, next - i - count).find_first_of("dDyY") ==
                               std::string_view::npos));
      shown += Token(c, count, when, minute, halfDay);
      // Literals leave last alone, so the mm in "h:mm" still sees the h across the colon.
      last = c;
      i += count;
    } else if (format.substr(i).starts_with("AM/PM")) {
      shown += when.hour < 12 ? "AM" : "PM";
      i += 5;
    } else {
      if (format[i] != '_' && format[i] != '*') shown += format[i];
      i += (format[i] == '_' || format[i] == '*') ? 2 : 1;
    }
  }
  return shown;
}

}  // namespace

// The result is indexed by a cell's style number, so each xf must add exactly one entry, even an
// empty one. A custom format is found only if its numFmt was read before the xf that uses it.
std::vector<std::string> StyleFormats(const std::string& stylesXml) {
  std::map<int, std::string> custom;
  std::vector<std::string> formats;
  bool inCellStyles = false;
  ReadXml(stylesXml, [&](const XmlEvent& event) {
    // The styles part has xf elements in cellStyleXfs too; counting those would shift every index.
    if (event.name == "cellXfs") inCellStyles = event.kind == XmlEvent::kOpen;
    if (event.kind != XmlEvent::kOpen) return true;
    if (event.name == "numFmt") {
      custom[std::atoi(event.attribute("numFmtId").c_str())] = event.attribute("formatCode");
    } else if (event.name == "xf" && inCellStyles) {
      int id = std::atoi(event.attribute("numFmtId").c_str());
      auto found = custom.find(id);
      formats.push_back(found != custom.end() ? found->second : BuiltInFormat(id));
    }
    return true;
  });
  return formats;
}

std::string ShownCell(std::string_view value, std::string_view type, std::string_view format,
                      bool from1904) {
  if (type == "b") return value == "1" ? "TRUE" : value == "0" ? "FALSE" : std::string(value);
  // No type means a number, like "n"; other types are returned as stored.
  if (!type.empty() && type != "n") return std::string(value);
  std::string number(value);
  char* end = nullptr;
  double stored = std::strtod(number.c_str(), &end);
  // A value that is empty, has text after the number or is not finite is returned unchanged.
  if (end == number.c_str() || *end != '\0' || !std::isfinite(stored)) return number;
  // Dates before 1900 or past 9999 are shown as numbers by spreadsheets too.
  if (IsDateFormat(format) && stored >= 0 && stored < 2958466) {
    return ShownDate(format, FromSerial(stored, from1904));
  }
  // A number to the 15 digits a spreadsheet keeps: 0.05, not the
  // 4.9999999999999975E-2 some writers store.
  char shown[32];
  // %G drops trailing zeros and turns to an exponent for large or tiny values. The longest result,
  // such as -1.23456789012345E-308, is 22 characters and fits.
  std::snprintf(shown, sizeof shown, "%.15G", stored);
  return shown;
}
