// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// The text an HTML document shows, for reading and searching: markup,
// scripts and styles dropped, entities decoded, block elements and <br> as
// line breaks, runs of white space as one space (kept as they are in <pre>).
// Takes and gives UTF-8.
std::string HtmlToText(std::string_view html);
