// SPDX-License-Identifier: MIT
#include "extract/extraction_server.h"

#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <string>

#include "extract/document_text.h"
#include "extract/extracted_text.h"
#include "extract/extraction_protocol.h"
#include "extract/sandbox.h"

namespace {

bool ReadFully(char* data, size_t size) {
  while (size > 0) {
    ssize_t got = read(STDIN_FILENO, data, size);
    // End of input and a read error both give false; bytes already stored are then only part of
    // what was asked.
    if (got <= 0) return false;
    data += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

bool WriteFully(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

// The CPU time a document may use: more than its time on the clock, so that
// a reader that stops when its time is up is never killed first; the limit
// catches one that does not stop.
unsigned CpuSeconds(std::uint64_t milliseconds) {
  // 20000 ms gives 20 * 2 + 2 = 42 seconds and 500 ms gives 2. The cap of 3600 applies in 64 bits,
  // before the value is narrowed.
  return static_cast<unsigned>(std::min<std::uint64_t>(milliseconds / 1000 * 2 + 2, 3600));
}

ExtractionAnswer Answer(const ExtractionRequest& request, const std::string& bytes,
                        std::chrono::steady_clock::time_point deadline, std::string& text) {
  try {
    text = DocumentText(request.format, bytes, request.limit, deadline);
    return {AnswerStatus::kRead, text.size()};
  } catch (const OutOfTime& error) {
    text = error.what();
    return {AnswerStatus::kOutOfTime, text.size()};
  } catch (const ExtractionError& error) {
    text = error.what();
  } catch (const std::bad_alloc&) {
    text = "メモリの上限を超えました";
  } catch (const std::exception&) {
    text = "読めません";
  }
  return {AnswerStatus::kFailed, text.size()};
}

}  // namespace

int ServeExtractions(const std::function<void(std::string_view)>& beforeEach) {
  // Whatever mail2ren had open stays out of reach.
  syscall(SYS_close_range, 3U, ~0U, 0U);
  try {
    EnterSandbox();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "mail2ren-extract: cannot confine itself: %s\n", error.what());
    return 1;
  }
  char head[kRequestHeadBytes];
  // Input ending here, between requests, leaves the loop with status 0; ending inside a document's
  // bytes gives 1.
  while (ReadFully(head, sizeof head)) {
    ExtractionRequest request = DecodeRequest(head);
    // Counted from the arrival of the head, so the time spent receiving the document's bytes uses
    // up part of it.
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(request.milliseconds);
    std::string bytes(request.size, '\0');
    if (!ReadFully(bytes.data(), bytes.size())) return 1;
    // Set anew for each document, before beforeEach, so that its work counts against the limit
    // too.
    AllowCpuSeconds(CpuSeconds(request.milliseconds));
    beforeEach(bytes);
    std::string text;
    ExtractionAnswer answer = Answer(request, bytes, deadline, text);
    bytes = {};
    // The head goes first, as its size tells the other end how many bytes of text or reason to
    // read. A failed reading is still answered and the loop goes on; only a failed write ends the
    // child here.
    if (!WriteFully(EncodeAnswer(answer)) || !WriteFully(text)) return 1;
  }
  return 0;
}
