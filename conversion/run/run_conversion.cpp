// SPDX-License-Identifier: MIT
#include "conversion/run/run_conversion.h"

#include <utility>

#include "conversion/platform/file_system.h"
#include "conversion/run/conversion_error.h"
#include "conversion/run/convert_mails.h"
#include "conversion/run/messages.h"

namespace {

// Moves the bar to i * 100 / n, n the inputs known so far, and shows the
// window before each input.
class BarProgress : public MailProgress {
 public:
  explicit BarProgress(ProgressView& view) : view_(view) {}
  void BeforeMail(size_t index, size_t count) override {
    view_.SetPosition(static_cast<int>(index * 100 / count));
    view_.Show();
  }

 private:
  ProgressView& view_;
};

// The output, where it exists, is known by its file system's id, so that a
// walk through a folder skips it.
InputOptions WithOutput(InputOptions options, const std::string& output) {
  FileStatus status;
  if (PathStatus(output, true, status) == 0) options.output = status.id;
  options.outputPath = output;
  options.outputMayBeNamed = true;
  return options;
}

}  // namespace

void RunConversion(const ConversionRun& run) {
  run.outputLines.Clear();
  std::vector<std::string>& inputs = run.inputPaths;
  if (inputs.empty() || run.outputPaths.size() != 1) {
    run.messages.ShowMessage(messages::kChooseFiles, {});
    return;
  }
  run.progress.Begin();
  // The list keeps this order, so the next run exchanges them back.
  std::swap(inputs.front(), inputs.back());
  BarProgress bar(run.progress);
  try {
    const std::string& output = run.outputPaths.front();
    MessageStream messages(inputs, WithOutput(run.inputOptions, output));
    ConvertMessages(messages, output, run.maker, run.outputLines, bar);
  } catch (const InputOpenError& error) {
    run.messages.ShowMessage(error.what(), error.path() + ": " + error.reason());
    run.program.EndProgram(1);
    return;
  } catch (...) {
    run.progress.Hide();
    throw;
  }
  run.progress.SetLabelText(messages::kCompleted);
  run.progress.SetPosition(100);
  run.progress.EnableClose();
  run.progress.Show();
}
