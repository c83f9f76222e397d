// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "conversion/records/conversion_options.h"
#include "conversion/records/line_list.h"

// Appends the import record of one mail to outputLines. mailLines holds the
// mail's lines and is escaped in place, so that no mail line can pass for a
// tag line. path is the mail's path, for the file-name line.
void ConvertMail(std::string_view path, LineList& mailLines, const ConversionOptions& options,
                 LineList& outputLines);

// The same record made straight from the mail's bytes, which are never split
// into a list: memory stays that of the bytes, whatever the number of lines.
// While outputLines streams, the body lines are written without a copy.
void ConvertMailText(std::string_view path, std::string_view text, const ConversionOptions& options,
                     LineList& outputLines);

// The body rules, in place: a line beginning with "#" gets a space in front,
// then a line's first 0x1A byte goes.
void EscapeBody(LineList& mailLines);
