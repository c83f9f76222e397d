// SPDX-License-Identifier: MIT
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "extract/confined_extractor.h"
#include "extract/read_confinement.h"
#include "tests/test_files.h"

namespace {

using ::testing::HasSubstr;

constexpr size_t kLimit = 1 << 20;
const std::string kPdf = ReadFile(FixturePath("attachments/japanese.pdf"));

// A hostile document: a PDF to the format detection, an order to the test
// helper.
std::string Hostile(const char* action) { return std::string("%PDF-1.4\n") + action + "\n"; }

// Each forbidden action stops the child and gives the reason; the next
// document, in a new child, still gives its text.
TEST(Confinement, ForbiddenActionsStopTheChild) {
  struct Case {
    const char* action;
    const char* reason;
  };
  const Case cases[] = {
      {"hostile:write", "禁止された操作"}, {"hostile:connect", "禁止された操作"},
      {"hostile:exec", "禁止された操作"},  {"hostile:crash", "異常終了しました (シグナル 6)"},
      {"hostile:loop", "時間切れです"},
  };
  ConfinedExtractor extractor(HOSTILE_EXTRACT_PATH, std::chrono::seconds(2));
  for (const Case& c : cases) {
    ExtractionResult result = extractor.Extract(DocumentFormat::kPdf, Hostile(c.action), kLimit);
    EXPECT_FALSE(result.ok) << c.action;
    EXPECT_THAT(result.text, HasSubstr(c.reason)) << c.action;
    ExtractionResult next = extractor.Extract(DocumentFormat::kPdf, kPdf, kLimit);
    EXPECT_TRUE(next.ok) << c.action << ": " << next.text;
    EXPECT_THAT(next.text, HasSubstr("見積書")) << c.action;
  }
  struct stat st;
  EXPECT_NE(stat("/tmp/mail2ren-hostile-write", &st), 0) << "the child created a file";
  // The monotonic clock, which the document's time is kept by, is not one
  // of them, read by the system call too.
  ExtractionResult clock =
      extractor.Extract(DocumentFormat::kPdf, kPdf + "hostile:clock\n", kLimit);
  EXPECT_TRUE(clock.ok) << clock.text;
}

// Documents whose reading reaches what the libraries ask of the system only
// now and then are read whole in the real confinement: a page crowded with
// blocks has poppler sort them with the C library's qsort, which asks the
// system its memory size the first time it sorts more than a kilobyte; text
// in a predefined Japanese CMap is known only by poppler's character maps,
// the one folder the reader may read; a Central European RTF needs the
// converter of its code page, which cannot be loaded once confined; a form
// field drawn without an appearance of its own has poppler look up a
// system font through fontconfig.
TEST(Confinement, DocumentsThatReachRareCallsOrDataAreRead) {
  struct Case {
    DocumentFormat format;
    std::string bytes;
    const char* words;
  };
  const Case cases[] = {
      {DocumentFormat::kPdf, ReadFile(FixturePath("attachments/crowded.pdf")), "語9"},
      {DocumentFormat::kPdf, ReadFile(FixturePath("attachments/shift_jis.pdf")),
       "合計金額は十二万円です。"},
      {DocumentFormat::kPdf, ReadFile(FixturePath("attachments/form.pdf")), "Filled in by"},
      {DocumentFormat::kRtf, "{\\rtf1\\ansi\\ansicpg1250 za\\'bf\\'f3\\'b3\\'e6}", "zażółć"},
      {DocumentFormat::kRtf, "{\\rtf1\\mac lanc\\'8e}", "lancé"},
      {DocumentFormat::kRtf, "{\\rtf1\\pca lanc\\'82}", "lancé"},
  };
  ConfinedExtractor extractor(EXTRACT_PATH, std::chrono::seconds(20));
  for (const Case& c : cases) {
    ExtractionResult result = extractor.Extract(c.format, c.bytes, kLimit);
    EXPECT_TRUE(result.ok) << c.words << ": " << result.text;
    EXPECT_THAT(result.text, HasSubstr(c.words));
  }
}

// A reader taken over by its document opens nothing of the user's: not a
// key beside the mails, not another mail, no folder, not the memory or the
// environment of mail2ren, which holds the other mails.
TEST(Confinement, NothingBesideTheDocumentIsRead) {
  if (LandlockVersion() == 0) GTEST_SKIP() << "this kernel cannot confine reads";
  TempDir dir;
  WriteFile(dir / "id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----\n");
  WriteFile(dir / "other.eml", "Subject: another mail\n\nits body\n");
  std::string parent = "/proc/" + std::to_string(getpid());
  const std::string paths[] = {dir / "id_ed25519", dir / "other.eml",  dir.path(), "/",
                               parent + "/mem",    parent + "/environ"};
  ConfinedExtractor extractor(HOSTILE_EXTRACT_PATH, std::chrono::seconds(10));
  for (const std::string& path : paths) {
    ExtractionResult result =
        extractor.Extract(DocumentFormat::kPdf, Hostile(("hostile:read:" + path).c_str()), kLimit);
    EXPECT_EQ(result.text, "PDF を読めません") << path;
  }
}

// What the child writes on standard error goes to mail2ren, not the
// terminal, and its last line comes with the reason the child ended; the
// next child, silent, is not given the words of the one before.
TEST(Confinement, WhatTheChildSaidComesWithItsEnd) {
  ConfinedExtractor extractor(HOSTILE_EXTRACT_PATH, std::chrono::seconds(10));
  ExtractionResult said = extractor.Extract(DocumentFormat::kPdf, Hostile("hostile:say"), kLimit);
  EXPECT_FALSE(said.ok);
  EXPECT_EQ(said.text, "異常終了しました (hostile: last words)");
  ExtractionResult silent =
      extractor.Extract(DocumentFormat::kPdf, Hostile("hostile:quit"), kLimit);
  EXPECT_EQ(silent.text, "異常終了しました");
}

// A child that stops reading its request is timed out as well.
TEST(Confinement, ChildThatDoesNotReadIsTimedOut) {
  TempDir dir;
  std::string helper = dir / "sleeper";
  WriteFile(helper, "#!/bin/sh\nexec sleep 30\n");
  ASSERT_EQ(chmod(helper.c_str(), 0700), 0);
  ConfinedExtractor extractor(helper, std::chrono::seconds(1));
  auto start = std::chrono::steady_clock::now();
  ExtractionResult result =
      extractor.Extract(DocumentFormat::kPdf, std::string(size_t{16} << 20, 'x'), kLimit);
  EXPECT_EQ(result.text, "時間切れです");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// A signal that interrupts the wait (a terminal resized, say) neither ends
// it early nor makes it endless.
TEST(Confinement, TimeoutHoldsThroughSignals) {
  struct sigaction action {};
  action.sa_handler = [](int) {};
  struct sigaction old {};
  ASSERT_EQ(sigaction(SIGALRM, &action, &old), 0);  // no SA_RESTART: poll gives EINTR
  itimerval timer{{0, 0}, {0, 300000}};
  setitimer(ITIMER_REAL, &timer, nullptr);
  ConfinedExtractor extractor(HOSTILE_EXTRACT_PATH, std::chrono::seconds(1));
  auto start = std::chrono::steady_clock::now();
  ExtractionResult result =
      extractor.Extract(DocumentFormat::kPdf, Hostile("hostile:loop"), kLimit);
  auto waited = std::chrono::steady_clock::now() - start;
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_EQ(result.text, "時間切れです");
  EXPECT_GE(waited, std::chrono::milliseconds(900));
}

// The address space is limited: 4 GiB cannot be had.
TEST(Confinement, MemoryIsBounded) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitized child has no address-space limit";
#endif
  ConfinedExtractor extractor(HOSTILE_EXTRACT_PATH, std::chrono::seconds(10));
  ExtractionResult result =
      extractor.Extract(DocumentFormat::kPdf, Hostile("hostile:memory"), kLimit);
  // The hoard cannot be had: std::bad_alloc, uncaught in the test helper,
  // aborts it (a PDF that is no PDF would say so instead).
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.text, "異常終了しました (シグナル 6)");
}

// A PDF of as many pages as asked, each crowded with 400 words put one by
// one, each page read in about 20 ms.
std::string PdfOfPages(int pages) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  std::string lines;
  for (int word = 0; word < 400; ++word) {
    lines += "BT /F1 6 Tf " + std::to_string(30 + word % 20 * 27) + " " +
             std::to_string(800 - word / 20 * 30) + " Td (w" + std::to_string(word) + ") Tj ET\n";
  }
  for (int page = 0; page < pages; ++page) {
    int number = static_cast<int>(objects.size()) + 1;
    kids += std::to_string(number) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " +
                      std::to_string(number + 1) +
                      " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
    objects.push_back("<< /Length " + std::to_string(lines.size()) + " >>\nstream\n" + lines +
                      "endstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  std::string pdf = "%PDF-1.4\n";
  std::string xref = "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t i = 0; i < objects.size(); ++i) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", pdf.size());
    xref += entry;
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t start = pdf.size();
  return pdf + xref + "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(start) + "\n%%EOF\n";
}

// The children this thread started and that still run.
std::string OwnChildren() {
  return ReadFile("/proc/self/task/" + std::to_string(gettid()) + "/children");
}

// A real document that takes longer than its time is given up by the child
// itself, which answers at once and serves the next document: no kill, no
// new child.
TEST(Confinement, ASlowDocumentIsGivenUpWithoutANewChild) {
  ConfinedExtractor extractor(EXTRACT_PATH, std::chrono::milliseconds(500));
  ASSERT_TRUE(extractor.Extract(DocumentFormat::kPdf, kPdf, kLimit).ok);
  std::string child = OwnChildren();
  ASSERT_FALSE(child.empty());
  auto start = std::chrono::steady_clock::now();
  ExtractionResult slow = extractor.Extract(DocumentFormat::kPdf, PdfOfPages(500), kLimit);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(slow.ok);
  EXPECT_EQ(slow.text.substr(0, 100), "時間切れです");
  EXPECT_GE(waited, std::chrono::milliseconds(500));
  EXPECT_EQ(OwnChildren(), child) << "the slow document cost a child";
  ExtractionResult next = extractor.Extract(DocumentFormat::kPdf, kPdf, kLimit);
  EXPECT_TRUE(next.ok) << next.text;
  EXPECT_EQ(OwnChildren(), child);
}

// One child serves document after document.
TEST(Confinement, OneChildServesMany) {
  ConfinedExtractor extractor(EXTRACT_PATH);
  for (int i = 0; i < 20; ++i) {
    ExtractionResult result = extractor.Extract(DocumentFormat::kPdf, kPdf, kLimit);
    ASSERT_TRUE(result.ok) << result.text;
    EXPECT_THAT(result.text, HasSubstr("二頁目の文字"));
  }
}

TEST(Confinement, MissingHelperIsAReason) {
  ConfinedExtractor extractor("/nonexistent/mail2ren-extract");
  ExtractionResult result = extractor.Extract(DocumentFormat::kPdf, kPdf, kLimit);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.text, "取り出しプログラムを起動できません");
}

}  // namespace
