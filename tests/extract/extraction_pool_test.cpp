// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <sys/prctl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <future>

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

// Decoding threads that wait for room in the queue, each with a document of
// its own size, are let in as the child takes documents: none waits on with
// room for it.
TEST(ExtractionPool, ThreadsWaitingForRoomAreLetIn) {
  // Made first: on a busy machine their making takes a while.
  std::string second = "%PDF-" + std::string(size_t{40} << 20, '\0');
  std::string third = second;
  ExtractionPool pool(HOSTILE_EXTRACT_PATH, std::chrono::seconds(2), 1);
  auto text = [](ExtractionResult result) { return result.text; };
  // The child spins on the first document for its two seconds, while the
  // second fills most of the queue and the third waits for room.
  std::future<std::string> slow =
      pool.Extract(DocumentFormat::kPdf, "%PDF-1.4 hostile:loop", 1 << 20, text);
  std::future<std::string> queued =
      pool.Extract(DocumentFormat::kPdf, std::move(second), 1 << 20, text);
  std::future<std::future<std::string>> waiting = std::async(std::launch::async, [&] {
    return pool.Extract(DocumentFormat::kPdf, std::move(third), 1 << 20, text);
  });
  if (waiting.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    // A thread stuck in the pool cannot be unwound.
    ADD_FAILURE() << "the third document was never let into the queue";
    std::fflush(stdout);
    std::_Exit(1);
  }
  EXPECT_EQ(slow.get(), "時間切れです");
  // Refused or out of time, whichever the machine gives: answered.
  EXPECT_FALSE(queued.get().empty());
  EXPECT_FALSE(waiting.get().get().empty());
}

}  // namespace
