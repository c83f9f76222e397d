// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// A mail with the Japanese PDF and the docx of the attachment fixtures
// attached as application/octet-stream, as many mailers send documents.
std::string MailWithDocuments();

// Words of each document, found in the record when their text is taken in.
extern const char kPdfWords[];
extern const char kDocxWords[];
