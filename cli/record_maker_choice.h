// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

#include "cli/command_line.h"
#include "conversion/records/record_maker.h"

// The record maker the command line asks for: bytes as they are, or decoded
// where this build decodes. Throws UsageError for options this build or
// their values do not allow.
std::unique_ptr<RecordMaker> RecordMakerFor(const CommandLine& line);

// Said once, after the version: what this build does with attached documents.
std::string BuildNotes();
