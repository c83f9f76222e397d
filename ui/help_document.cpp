// SPDX-License-Identifier: MIT
#include "ui/help_document.h"

#include <QTextDocument>

#include "ui/rtf_reader.h"
#include "ui/text_decoder.h"

// Tries the readings in turn, each only once the one before has failed; setPlainText replaces
// whatever a failed RTF read left in doc.
bool LoadHelpDocument(std::string_view bytes, QTextDocument& doc) {
  if (ReadRtf(bytes, doc)) return true;
  std::optional<QString> text = DecodeStrict(bytes, "UTF-8");
  if (!text) text = DecodeStrict(bytes, kShiftJis);
  if (!text) return false;
  // Must come before the lone CR step, which would otherwise make two line ends of each pair.
  text->replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text->replace(QChar('\r'), QChar('\n'));
  doc.setPlainText(*text);
  return true;
}
