// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "conversion/inputs/message_stream.h"
#include "conversion/output/output_sink.h"
#include "conversion/records/line_list.h"
#include "conversion/records/record_maker.h"
#include "conversion/run/run_reports.h"

// Converts every message of messages, in order, with maker into the import
// text file at output, created or replaced. Records stream into a temporary
// file that replaces the output only when all is written: on InputOpenError
// or OutputError the output path is left as it was.
void ConvertMessages(MessageStream& messages, const std::string& output, RecordMaker& maker,
                     LineList& outputLines, MailProgress& progress);
// The same, into a sink that the caller made.
void ConvertMessages(MessageStream& messages, OutputSink& sink, RecordMaker& maker,
                     LineList& outputLines, MailProgress& progress);
