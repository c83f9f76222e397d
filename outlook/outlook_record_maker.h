// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

#include "conversion/records/record_maker.h"

// Hands each mail to the inner maker, an Outlook .msg as the message it
// stands for, so that the byte copy and the decoding both see a mail. A
// .msg that cannot be read is an input that cannot be read (InputOpenError
// naming it, with the reason).
class OutlookRecordMaker : public RecordMaker {
 public:
  explicit OutlookRecordMaker(std::unique_ptr<RecordMaker> inner) : inner_(std::move(inner)) {}
  void AppendRecord(const std::string& name, FileBytes bytes, LineList& out) override;
  void Finish(LineList& out) override { inner_->Finish(out); }

 private:
  std::unique_ptr<RecordMaker> inner_;
};
