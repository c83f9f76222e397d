// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <sys/prctl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "extract/extraction_pool.h"
#include "tests/test_files.h"

namespace {

using ::testing::HasSubstr;

size_t OpenDescriptors() {
  size_t count = 0;
  DIR* folder = opendir("/proc/self/fd");
  while (readdir(folder) != nullptr) ++count;
  closedir(folder);
  return count;
}

// Each answer comes through its own future, made text by the caller's
// function; a pool that ends leaves no descriptor open, so that a window
// converting again and again does not run out of them. While it lives the
// memory of the process, with its other mails, is closed to the children.
TEST(ExtractionPool, AnswersEachAndLeavesNothingOpen) {
  const std::string pdf = ReadFile(FixturePath("attachments/japanese.pdf"));
  size_t before = OpenDescriptors();
  {
    ExtractionPool pool(EXTRACT_PATH, std::chrono::seconds(20), 2);
    auto answer = [](ExtractionResult result) {
      return (result.ok ? "ok: " : "no: ") + result.text;
    };
    std::future<std::string> good = pool.Extract(DocumentFormat::kPdf, pdf, 1 << 20, answer);
    std::future<std::string> bad = pool.Extract(DocumentFormat::kPdf, "%PDF-", 1 << 20, answer);
    EXPECT_THAT(good.get(), HasSubstr("ok: 見積書"));
    EXPECT_EQ(bad.get(), "no: PDF を読めません");
    EXPECT_EQ(prctl(PR_GET_DUMPABLE), 0);
  }
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(prctl(PR_GET_DUMPABLE), 1);
}

// A failure while an answer is made (memory running out, say) reaches the
// one who waits for it, and the pool goes on.
TEST(ExtractionPool, FailureReachesTheOneWhoWaits) {
  const std::string pdf = ReadFile(FixturePath("attachments/japanese.pdf"));
  ExtractionPool pool(EXTRACT_PATH, std::chrono::seconds(20), 1);
  auto failing = [](ExtractionResult) -> std::string { throw std::bad_alloc(); };
  auto text = [](ExtractionResult result) { return result.text; };
  std::future<std::string> failed = pool.Extract(DocumentFormat::kPdf, pdf, 1 << 20, failing);
  std::future<std::string> next = pool.Extract(DocumentFormat::kPdf, pdf, 1 << 20, text);
  EXPECT_THROW(failed.get(), std::bad_alloc);
  EXPECT_THAT(next.get(), HasSubstr("見積書"));
}

}  // namespace
