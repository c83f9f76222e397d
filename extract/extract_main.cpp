// SPDX-License-Identifier: MIT
// mail2ren-extract: mail2ren's confined reader of attached documents.
#include "extract/extraction_server.h"

int main() {
  return ServeExtractions([](std::string_view) {});
}
