// SPDX-License-Identifier: MIT
#include "mime/decoding_record_maker.h"

#include "conversion/records/parallel_record_maker.h"
#include "extract/shared_document_reader.h"
#include "mime/mime_record_maker.h"

namespace {

// Stops the reader of documents before the decoding threads are joined: a
// thread ends after its mail, and a mail waits for its documents, which a
// run that failed should not wait out.
class ReaderStoppedFirst : public RecordMaker {
 public:
  ReaderStoppedFirst(std::shared_ptr<SharedDocumentReader> reader,
                     std::unique_ptr<RecordMaker> maker)
      : reader_(std::move(reader)), maker_(std::move(maker)) {}
  ~ReaderStoppedFirst() override { reader_->Stop(); }
  ReaderStoppedFirst(const ReaderStoppedFirst&) = delete;
  ReaderStoppedFirst& operator=(const ReaderStoppedFirst&) = delete;

  void AppendRecord(const std::string& name, FileBytes bytes, LineList& out) override {
    maker_->AppendRecord(name, std::move(bytes), out);
  }
  void Finish(LineList& out) override { maker_->Finish(out); }

 private:
  std::shared_ptr<SharedDocumentReader> reader_;
  std::unique_ptr<RecordMaker> maker_;
};

}  // namespace

std::unique_ptr<RecordMaker> DecodingRecordMaker(const ConversionOptions& options,
                                                 const std::string& charset,
                                                 AttachmentTextOptions attachments) {
  auto reader = std::make_shared<SharedDocumentReader>(attachments.helper, attachments.timeout,
                                                       attachments.children);
  attachments.reader = reader;
  return std::make_unique<ReaderStoppedFirst>(
      reader, OnEveryCore([&options, &charset, &attachments]() -> std::unique_ptr<RecordMaker> {
        return std::make_unique<MimeRecordMaker>(options, charset, attachments);
      }));
}
