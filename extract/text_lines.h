// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text made into the lines a record holds, piece by piece: line ends as LF
// (CR LF and a lone CR alike), a form feed a line end, no NUL (it would end
// the text by the line rules), no run of empty lines longer than one (pages
// apart). The reader of a document folds as it reads, so that its limit
// counts the bytes the record will hold and a cut text is known as cut.
class TextLines {
 public:
  // Appends text, folded, to out while out is shorter than size.
  void Append(std::string_view text, std::string& out, size_t size = std::string::npos);

 private:
  bool afterCr_ = false;  // the LF of a CR LF split between pieces is no line of its own
};
