// SPDX-License-Identifier: MIT
#include "conversion/inputs/input_file.h"

#include <gtest/gtest.h>

#include "tests/test_files.h"

namespace {

// A look at a file's head is as long as the file allows and leaves the whole
// file to be read after it.
TEST(InputFile, HeadLeavesTheFileToBeRead) {
  TempDir dir;
  WriteFile(dir / "mail", "Subject: s\n\nbody\n");
  InputFile file(dir / "mail");
  EXPECT_EQ(file.Head(7), "Subject");
  EXPECT_EQ(file.Head(100), "Subject: s\n\nbody\n");
  FileBytes bytes = file.ReadAll();
  EXPECT_EQ(std::string(bytes.data.get(), bytes.size), "Subject: s\n\nbody\n");
}

}  // namespace
