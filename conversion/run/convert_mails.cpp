// SPDX-License-Identifier: MIT
#include "conversion/run/convert_mails.h"

#include <memory>
#include <new>

#include "conversion/output/output_file.h"
#include "conversion/run/conversion_error.h"
#include "conversion/run/messages.h"
#include "conversion/run/translation.h"

namespace {

// Streams the output lines into the file for as long as it lives.
class Streaming {
 public:
  Streaming(LineList& lines, OutputSink& file) : lines_(lines) { lines_.StreamTo(&file); }
  ~Streaming() { lines_.StreamTo(nullptr); }

 private:
  LineList& lines_;
};

// Takes the records of a run whose output cannot be created.
class Discard : public OutputSink {
 public:
  void Write(std::string_view) override {}
  void Commit() override {}
};

// Memory running out while records are made is the failure of the mail
// named (the last one read).
template <class Make>
void MakingRecords(const std::string& name, Make make) {
  try {
    make();
  } catch (const std::bad_alloc&) {
    throw InputOpenError(std::string(messages::kCannotOpenInput), name,
                         Translated("not enough memory"));
  }
}

}  // namespace

void ConvertMessages(MessageStream& messages, const std::string& output, RecordMaker& maker,
                     LineList& outputLines, MailProgress& progress) {
  std::unique_ptr<OutputFile> file;
  try {
    file = std::make_unique<OutputFile>(output);
  } catch (const OutputError&) {
    // Every mail is read first, as the run always did: an unreadable one is
    // reported as such, and the output's failure only after the last mail.
    Discard nowhere;
    ConvertMessages(messages, nowhere, maker, outputLines, progress);
    throw;
  }
  ConvertMessages(messages, *file, maker, outputLines, progress);
}

void ConvertMessages(MessageStream& messages, OutputSink& file, RecordMaker& maker,
                     LineList& outputLines, MailProgress& progress) {
  // Records go out as they are made, so memory stays flat however many mails
  // there are, and a mail's text is never copied into the output list.
  Streaming streaming(outputLines, file);
  Message message;
  while (messages.Next(message, progress)) {
    MakingRecords(message.name,
                  [&] { maker.AppendRecord(message.name, std::move(message.bytes), outputLines); });
  }
  MakingRecords(message.name, [&] { maker.Finish(outputLines); });
  outputLines.Flush();
  file.Commit();
}
