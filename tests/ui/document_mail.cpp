// SPDX-License-Identifier: MIT
#include "tests/ui/document_mail.h"

#include <QByteArray>

#include "tests/test_files.h"

// Builds a mail in memory from a plain text part and two fixture documents, and keeps a phrase of
// each document for tests to search for. The header's extern declarations make these const arrays
// visible to other sources.
const char kPdfWords[] = "合計金額は十二万円です。";
const char kDocxWords[] = "出席者は次のとおり。";

std::string MailWithDocuments() {
  std::string mail =
      "From: a@example.jp\nSubject: quotation\nMIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\nbody\n";
  for (std::string name : {"japanese.pdf", "table.docx"}) {
    QByteArray bytes = QByteArray::fromStdString(ReadFile(FixturePath("attachments/" + name)));
    mail +=
        "--b\nContent-Type: application/octet-stream\n"
        "Content-Disposition: attachment; filename=\"" +
        name + "\"\nContent-Transfer-Encoding: base64\n\n" + bytes.toBase64().toStdString() + "\n";
  }
  // The closing boundary, with its trailing dashes, ends the multipart.
  return mail + "--b--\n";
}
