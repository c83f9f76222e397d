// SPDX-License-Identifier: MIT
#include "outlook/outlook_record_maker.h"

#include <cstring>
#include <string_view>

#include "conversion/run/messages.h"
#include "conversion/run/translation.h"
#include "outlook/msg_message.h"

// Replaces a compound file's bytes with the mail built from them before the inner maker sees the
// record; other input passes through unchanged.
void OutlookRecordMaker::AppendRecord(const std::string& name, FileBytes bytes, LineList& out) {
  std::string_view view(bytes.data.get(), bytes.size);
  if (IsCompoundFile(view)) {
    std::optional<std::string> message;
    try {
      message = MessageOfMsg(view);
    } catch (const MsgError& error) {
      throw InputOpenError(std::string(messages::kCannotOpenInput), name,
                           TranslatedWith("not a readable Outlook message: %s", error.what()));
    }
    // With no message inside, as in a Word document, the original bytes go on.
    if (message) {
      // This releases the buffer view points into, so view must not be read afterwards; message
      // owns its text.
      bytes.data = std::make_unique<char[]>(message->size());
      std::memcpy(bytes.data.get(), message->data(), message->size());
      bytes.size = message->size();
    }
  }
  inner_->AppendRecord(name, std::move(bytes), out);
}
