// SPDX-License-Identifier: MIT
#include "conversion/records/parallel_record_maker.h"

#include <atomic>
#include <cstring>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

FileBytes Bytes(const std::string& text) {
  FileBytes bytes{std::make_unique<char[]>(text.size()), text.size()};
  std::memcpy(bytes.data.get(), text.data(), text.size());
  return bytes;
}

std::string Text(const LineList& lines) {
  std::string text;
  for (size_t i = 0; i < lines.Count(); ++i) {
    text.append(lines[i]);
    text += '\n';
  }
  return text;
}

// Messages of every size around the bounds: tiny ones, many at a time,
// ones of many lines, and one made alone by the caller's thread.
std::vector<std::string> Messages(size_t count) {
  std::vector<std::string> messages;
  for (size_t i = 0; i < count; ++i) {
    std::string text = "Subject: mail " + std::to_string(i) + "\r\n\r\n#body " + std::to_string(i);
    if (i == 60) text += "\r\n" + std::string(size_t{9} << 20, 'x');
    if (i % 13 == 1) text += "\r\n" + std::string(100000, 'y');
    if (i % 17 == 3) {
      for (size_t line = 0; line < 5000; ++line) text += "\r\nz" + std::to_string(line);
    }
    messages.push_back(text);
  }
  return messages;
}

TEST(ParallelRecordMaker, SameRecordsInTheSameOrderAsOneMaker) {
  ConversionOptions options;
  std::vector<std::string> messages = Messages(200);
  DirectRecordMaker alone(options);
  LineList expected;
  for (size_t i = 0; i < messages.size(); ++i) {
    alone.AppendRecord("dir/" + std::to_string(i), Bytes(messages[i]), expected);
  }
  for (size_t threads : {1, 3}) {
    SCOPED_TRACE(threads);
    ParallelRecordMaker maker([&] { return std::make_unique<DirectRecordMaker>(options); },
                              threads);
    LineList out;
    for (size_t i = 0; i < messages.size(); ++i) {
      maker.AppendRecord("dir/" + std::to_string(i), Bytes(messages[i]), out);
    }
    maker.Finish(out);
    EXPECT_EQ(Text(out), Text(expected));
  }
}

// The first message is made only once the second is done: its record still
// comes first.
class WaitingMaker : public RecordMaker {
 public:
  WaitingMaker(std::shared_future<void> secondDone, std::promise<void>& second)
      : secondDone_(std::move(secondDone)), second_(second) {}
  void AppendRecord(const std::string& name, FileBytes, LineList& out) override {
    if (name == "first") secondDone_.wait();
    out.Append(name);
    if (name == "second") second_.set_value();
  }

 private:
  std::shared_future<void> secondDone_;
  std::promise<void>& second_;
};

TEST(ParallelRecordMaker, RecordsMadeOutOfOrderComeInOrder) {
  std::promise<void> second;
  std::shared_future<void> secondDone = second.get_future().share();
  ParallelRecordMaker maker([&] { return std::make_unique<WaitingMaker>(secondDone, second); }, 2);
  LineList out;
  for (const char* name : {"first", "second", "third"}) maker.AppendRecord(name, Bytes("m"), out);
  maker.Finish(out);
  EXPECT_EQ(Text(out), "first\nsecond\nthird\n");
}

// Fails on the message named "bad", and counts the messages begun.
class FailingMaker : public RecordMaker {
 public:
  explicit FailingMaker(std::atomic<size_t>& begun) : begun_(begun) {}
  void AppendRecord(const std::string& name, FileBytes, LineList& out) override {
    ++begun_;
    if (name == "bad") throw std::runtime_error("cannot make " + name);
    out.Append(name);
  }

 private:
  std::atomic<size_t>& begun_;
};

TEST(ParallelRecordMaker, AnErrorComesAtItsMessagesTurnAfterTheRecordsBeforeIt) {
  for (size_t at : {0, 1, 7, 500}) {
    SCOPED_TRACE(at);
    std::atomic<size_t> begun = 0;
    LineList out;
    std::string error;
    try {
      ParallelRecordMaker maker([&] { return std::make_unique<FailingMaker>(begun); }, 2);
      for (size_t i = 0; i < 2000; ++i) {
        maker.AppendRecord(i == at ? "bad" : std::to_string(i), Bytes("m"), out);
      }
      maker.Finish(out);
    } catch (const std::runtime_error& caught) {
      error = caught.what();
    }
    EXPECT_EQ(error, "cannot make bad");
    ASSERT_EQ(out.Count(), at);
    for (size_t i = 0; i < at; ++i) EXPECT_EQ(out[i], std::to_string(i));
    // The messages after it were not all made: what is in flight is bounded.
    EXPECT_LT(begun.load(), 2000u);
  }
}

}  // namespace
