// SPDX-License-Identifier: MIT
#include "conversion/run/run_conversion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "conversion/run/conversion_error.h"
#include "tests/test_files.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const char* const kChoose =
    "ファイルを指定してください。\nまたは処理するファイルが多すぎますので、\n分割して指定してくださ"
    "い。";
const char* const kCompleted =
    "お待たせしました。\n処理は終了しました。\nあとはQueltaさんに\n登録してもらってください。";

// Records every report as one line of text, in order.
class FakeWindows : public ProgressView, public MessageView, public ProgramControl {
 public:
  void Begin() override { log.push_back("begin"); }
  void SetPosition(int percent) override { log.push_back("bar " + std::to_string(percent)); }
  void SetLabelText(std::string_view text) override { log.push_back("label " + std::string(text)); }
  void EnableClose() override { log.push_back("close"); }
  void Show() override { log.push_back("show"); }
  void Hide() override { log.push_back("hide"); }
  void ShowMessage(std::string_view text, std::string_view detail) override {
    log.push_back("message " + std::string(text));
    details.emplace_back(detail);
  }
  void EndProgram(int status) override { log.push_back("end " + std::to_string(status)); }

  std::vector<std::string> log;
  std::vector<std::string> details;
};

class RunConversionTest : public ::testing::Test {
 protected:
  // Mails named A, B, ... each holding its own name as subject.
  void MakeMails(const std::string& names) {
    for (char name : names) {
      std::string path = dir / std::string(1, name);
      WriteFile(path, "Subject: " + std::string(1, name) + "\n");
      inputs.push_back(path);
    }
  }

  void Run() {
    RunConversion({inputs, outputs, inputOptions, maker, outputLines, windows, windows, windows});
  }

  TempDir dir;
  std::vector<std::string> inputs;
  std::vector<std::string> outputs{dir / "out.ren"};
  ConversionOptions options;
  InputOptions inputOptions;
  DirectRecordMaker maker{options};
  LineList outputLines;
  FakeWindows windows;
};

TEST_F(RunConversionTest, ExchangesFirstAndLastInput) {
  struct Case {
    std::string given;
    std::string written;
  };
  const Case cases[] = {{"A", "A"}, {"AB", "BA"}, {"ABC", "CBA"}, {"ABCD", "DBCA"}};
  for (const Case& c : cases) {
    inputs.clear();
    MakeMails(c.given);
    Run();
    EXPECT_EQ(SubjectOrder(outputs.front()), c.written);
  }
}

TEST_F(RunConversionTest, SecondRunExchangesBack) {
  MakeMails("ABCD");
  Run();
  EXPECT_EQ(SubjectOrder(outputs.front()), "DBCA");
  Run();
  EXPECT_EQ(SubjectOrder(outputs.front()), "ABCD");
}

TEST_F(RunConversionTest, ReportsBarBeforeEachMailThenCompletion) {
  MakeMails("ABC");
  Run();
  EXPECT_THAT(windows.log,
              ElementsAre("begin", "bar 0", "show", "bar 33", "show", "bar 66", "show",
                          std::string("label ") + kCompleted, "bar 100", "close", "show"));
}

TEST_F(RunConversionTest, OneMail) {
  MakeMails("A");
  Run();
  EXPECT_THAT(windows.log, ElementsAre("begin", "bar 0", "show", std::string("label ") + kCompleted,
                                       "bar 100", "close", "show"));
  EXPECT_EQ(ReadFile(outputs.front()),
            CrLfText({"#S", "#KSubject: A", "#T A", "#W76", "#FA", "Subject: A", "#E", ""}));
}

TEST_F(RunConversionTest, IncompleteSelectionShowsMessageAndWritesNothing) {
  MakeMails("AB");
  std::vector<std::string> none;
  std::vector<std::string> two{dir / "x.ren", dir / "y.ren"};
  // The run is given the lists themselves, so an exchange before the check
  // would show in inputs.
  for (auto [in, out] :
       {std::pair{&none, &outputs}, std::pair{&inputs, &none}, std::pair{&inputs, &two}}) {
    FakeWindows fresh;
    outputLines.SetText("left from before");
    RunConversion({*in, *out, inputOptions, maker, outputLines, fresh, fresh, fresh});
    EXPECT_THAT(fresh.log, ElementsAre(std::string("message ") + kChoose));
    EXPECT_EQ(outputLines.Count(), 0u) << "the list is emptied first";
    EXPECT_THAT(inputs, ElementsAre(dir / "A", dir / "B")) << "not exchanged";
  }
  EXPECT_THAT(dir.Names(), ElementsAre("A", "B"));
}

TEST_F(RunConversionTest, UnreadableInputEndsProgramWithStatusOneAndKeepsOutput) {
  MakeMails("ABC");
  WriteFile(outputs.front(), "earlier output");
  inputs[1] = dir / "missing";
  Run();
  EXPECT_THAT(windows.log, ElementsAre("begin", "bar 0", "show", "bar 33", "show",
                                       "message 開けないファイルがあります。", "end 1"));
  EXPECT_THAT(windows.details, ElementsAre(dir / "missing" + ": No such file or directory"));
  EXPECT_EQ(ReadFile(outputs.front()), "earlier output");
  EXPECT_THAT(dir.Names(), ElementsAre("A", "B", "C", "out.ren")) << "no temporary file left";
}

// The output is tried only after the last mail: the bar has followed the
// mails; then the window saying that the run works goes away.
TEST_F(RunConversionTest, OutputFailureEscapesAndHidesProgress) {
  MakeMails("AB");
  outputs = {dir / "no-such-folder/out.ren"};
  EXPECT_THROW(Run(), OutputError);
  EXPECT_THAT(windows.log, ElementsAre("begin", "bar 0", "show", "bar 50", "show", "hide"));
  EXPECT_THAT(dir.Names(), ElementsAre("A", "B"));
}

// Every input is read before the output is tried: a missing mail wins over
// an output that cannot be created.
TEST_F(RunConversionTest, UnreadableInputWinsOverOutputThatCannotBeCreated) {
  MakeMails("AB");
  inputs.insert(inputs.begin() + 1, dir / "missing");
  outputs = {dir / "no-such-folder/out.ren"};
  Run();
  ASSERT_GE(windows.log.size(), 2u);
  EXPECT_EQ(windows.log[windows.log.size() - 2], "message 開けないファイルがあります。");
  EXPECT_EQ(windows.log.back(), "end 1");
}

TEST_F(RunConversionTest, OutputMayBeOneOfTheInputs) {
  MakeMails("AB");
  outputs = {inputs.back()};
  Run();
  EXPECT_EQ(SubjectOrder(outputs.front()), "BA");
}

}  // namespace
