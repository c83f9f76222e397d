// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "outlook/lzfu.h"

// The RFC 5322 message an Outlook .msg stands for, known by its content (a
// compound file whose root holds the message's property streams), whatever
// the file is called: the transport headers it kept, or headers made from
// its properties; its plain text, HTML and RTF bodies; its attachments and
// attached messages as MIME parts. Appointments, contacts, notes and tasks
// become a message whose text lists their main fields.
//
// Nothing when the bytes are no compound file, or one that holds no message
// (a Word document); throws MsgError, with the reason, for a compound file
// that cannot be read or a message that breaks the format's limits.
std::optional<std::string> MessageOfMsg(std::string_view bytes);

// Whether the bytes begin as a compound file does.
bool IsCompoundFile(std::string_view bytes);
