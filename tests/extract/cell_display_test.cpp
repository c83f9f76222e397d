// SPDX-License-Identifier: MIT
#include "extract/cell_display.h"

#include <gtest/gtest.h>

namespace {

// Cells as a spreadsheet shows them: dates and times by their format,
// booleans as words, everything else as stored.
TEST(CellDisplay, ShowsCellsAsTheSpreadsheetDoes) {
  struct Case {
    const char* value;
    const char* type;
    const char* format;
    bool from1904;
    const char* shown;
  };
  const Case cases[] = {
      {"44197", "", "yyyy/m/d", false, "2021/1/1"},
      {"44197", "n", "yyyy\"年\"m\"月\"d\"日\"", false, "2021年1月1日"},
      {"44197.5", "", "yyyy-mm-dd hh:mm:ss", false, "2021-01-01 12:00:00"},
      {"44197", "", "[$-F800]dddd, mmmm dd, yyyy", false, "Friday, January 01, 2021"},
      {"44197", "", "[Red]d-mmm-yy;@", false, "1-Jan-21"},
      {"44197", "", "yyyy\\年m\\月", false, "2021年1月"},
      {"0.75", "", "h:mm AM/PM", false, "6:00 PM"},
      {"0.0006944444", "", "mm:ss", false, "01:00"},
      {"1.5", "", "[h]:mm:ss", false, "36:00:00"},
      // The day that never was, kept as spreadsheets keep it, and its
      // neighbours; the 1904 date system.
      {"59", "", "yyyy/m/d", false, "1900/2/28"},
      {"60", "", "yyyy/m/d", false, "1900/2/29"},
      {"61", "", "yyyy/m/d", false, "1900/3/1"},
      {"0", "", "yyyy/m/d", true, "1904/1/1"},
      {"1", "b", "", false, "TRUE"},
      {"0", "b", "", false, "FALSE"},
      // Not dates: numbers, text, formats without date letters, values no
      // date can have.
      {"1234.5", "", "#,##0.00", false, "1234.5"},
      // Numbers to the 15 digits a spreadsheet keeps.
      {"4.9999999999999975E-2", "", "", false, "0.05"},
      {"3.0000000000000002E-104", "", "General", false, "3E-104"},
      {"1000.0", "n", "", false, "1000"},
      {"12", "", "General", false, "12"},
      {"1500", "", "0.00E+00", false, "1500"},
      {"44197", "str", "yyyy/m/d", false, "44197"},
      {"-1", "", "yyyy/m/d", false, "-1"},
      {"3000000", "", "yyyy/m/d", false, "3000000"},
      {"abc", "", "yyyy/m/d", false, "abc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownCell(c.value, c.type, c.format, c.from1904), c.shown)
        << c.value << " as " << c.format;
  }
}

// Each cell style's format: custom codes by their id, built-in dates (the
// Japanese era ones among them), nothing for the rest; styles with children
// as Excel writes them.
TEST(CellDisplay, StyleFormatsByTheirIds) {
  const std::string styles =
      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<numFmts><numFmt numFmtId=\"164\" formatCode=\"yy.mm\"/></numFmts>"
      "<cellStyleXfs><xf numFmtId=\"22\"/></cellStyleXfs><cellXfs>"
      "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"><alignment horizontal=\"left\"/></xf>"
      "<xf numFmtId=\"164\"/><xf numFmtId=\"26\"/><xf numFmtId=\"27\"/><xf numFmtId=\"58\"/>"
      "<xf numFmtId=\"59\"/></cellXfs></styleSheet>";
  const std::vector<std::string> expected = {"",         "yyyy/m/d", "yy.mm", "",
                                             "yyyy/m/d", "yyyy/m/d", ""};
  EXPECT_EQ(StyleFormats(styles), expected);
}

}  // namespace
