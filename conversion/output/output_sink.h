// SPDX-License-Identifier: MIT
#pragma once

#include "conversion/output/byte_sink.h"

// Where the import text goes: the bytes in order, then Commit once every
// record is written. Errors throw OutputError.
class OutputSink : public ByteSink {
 public:
  virtual void Commit() = 0;
};
