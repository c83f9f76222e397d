// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

#include "conversion/records/conversion_options.h"
#include "conversion/records/record_maker.h"
#include "mime/attachment_text.h"

// The maker of decoded records for a run: decoding is most of its time, so
// it goes on every core, each thread with a decoder of its own; with
// attachment text they all feed one reader of documents of the run's own
// (attachments.reader is not used), whose children and time rules are the
// run's. options must outlive the maker. Throws std::invalid_argument when
// charset is no charset iconv can write.
std::unique_ptr<RecordMaker> DecodingRecordMaker(const ConversionOptions& options,
                                                 const std::string& charset,
                                                 AttachmentTextOptions attachments);
