// SPDX-License-Identifier: MIT
#include "mime/decoding_record_maker.h"

#include "conversion/records/parallel_record_maker.h"
#include "extract/shared_document_reader.h"
#include "mime/mime_record_maker.h"

std::unique_ptr<RecordMaker> DecodingRecordMaker(const ConversionOptions& options,
                                                 const std::string& charset,
                                                 AttachmentTextOptions attachments) {
  if (!attachments.reader) {
    attachments.reader = std::make_shared<SharedDocumentReader>(
        attachments.helper, attachments.timeout, attachments.children);
  }
  return OnEveryCore([&options, &charset, &attachments]() -> std::unique_ptr<RecordMaker> {
    return std::make_unique<MimeRecordMaker>(options, charset, attachments);
  });
}
