// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The format codes of a workbook's cell styles, from its styles part.
std::vector<std::string> StyleFormats(const std::string& stylesXml);

// A cell as the spreadsheet shows it: a boolean TRUE or FALSE, a number
// under a date or time format as that date or time, any other number to 15
// significant digits; text as stored.
std::string ShownCell(std::string_view value, std::string_view type, std::string_view format,
                      bool from1904);
