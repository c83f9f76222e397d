// SPDX-License-Identifier: MIT
#include "cli/quote.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/run_process.h"

namespace {

struct Case {
  std::string path;
  std::string shown;
};

const Case kCases[] = {
    {"plain name's", "plain name's"},
    {"a b\n", "'a b'$'\\n'"},
    {"\n a", "$'\\n'' a'"},
    {"it's\t", "'it'\\''s'$'\\t'"},
    {"\x1b'", "$'\\033'''\\'''"},
    {"x\r\x7f", "'x'$'\\r'$'\\177'"},
    {"", "''"},
};

// Shown as the shell would read it: spaces and apostrophes beside a control
// byte stay in the name.
TEST(Quoted, ControlBytesQuotedTheShellsWay) {
  for (const Case& c : kCases) EXPECT_EQ(Quoted(c.path), c.shown) << c.path;
}

// What a user copies from a message into bash names the file again (names
// without control bytes are shown as they are).
TEST(Quoted, BashReadsTheNameBack) {
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash";
  for (const Case& c : kCases) {
    if (c.shown == c.path || c.path.empty()) continue;
    ProcessResult result = RunProcess("/bin/bash", {"-c", "printf %s " + Quoted(c.path)});
    EXPECT_EQ(result.out, c.path) << c.shown;
  }
}

}  // namespace
