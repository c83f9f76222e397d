// SPDX-License-Identifier: MIT
#include "conversion/records/record_fields.h"

// Picks out what a record takes from a mail's options, path and text. Nothing here keeps state.
// FileNameOf returns a view into its argument, so the path must outlive the result.
std::array<std::pair<std::string_view, bool>, 6> KeywordFields(const ConversionOptions& options) {
  return {{{kSubjectPrefix, true},
           {"From:", options.includeFrom},
           {"To:", options.includeTo},
           {"Date:", options.includeDate},
           {"Reply-To:", options.includeReplyTo},
           {"CC:", options.includeCc}}};
}

std::string_view FileNameOf(std::string_view path) {
  size_t separator = path.find_last_of("/\\");
  // A path that ends in a separator gives an empty name.
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string OneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  return line;
}
