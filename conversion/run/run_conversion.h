// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "conversion/inputs/mail_inputs.h"
#include "conversion/records/line_list.h"
#include "conversion/records/record_maker.h"
#include "conversion/run/run_reports.h"

// What the OK button's run reads from the main window and reports to.
struct ConversionRun {
  std::vector<std::string>& inputPaths;         // the open dialog's list, reordered in place
  const std::vector<std::string>& outputPaths;  // the save dialog's list
  const InputOptions& inputOptions;             // how the inputs are read: mboxes, folders
  RecordMaker& maker;                           // what a record is made of: the bytes, or decoded
  LineList& outputLines;
  ProgressView& progress;
  MessageView& messages;
  ProgramControl& program;
};

// Checks the selection, exchanges the first and last input, converts every
// message of the inputs, read as mail2ren reads them, into the output file
// and reports completion. An input that cannot be
// opened is reported and ends the program with status 1. OutputError escapes
// to the caller, with the output left as it was.
void RunConversion(const ConversionRun& run);
