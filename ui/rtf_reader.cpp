// SPDX-License-Identifier: MIT
#include "ui/rtf_reader.h"

#include <QColor>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "rtf/rtf_reader.h"

namespace {

// The reader's text and paragraphs into a document, with their formats.
class DocumentSink : public RtfSink {
 public:
  explicit DocumentSink(QTextDocument& doc) : cursor_(&doc) {}

  void Text(std::string_view utf8, const RtfFormat& format) override {
    // The size is passed along because a string_view need not end in a null character.
    cursor_.insertText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())),
                       CharFormat(format));
  }
  void Paragraph() override { cursor_.insertBlock(); }

 private:
  static QTextCharFormat CharFormat(const RtfFormat& rtf) {
    // Built afresh for each run of text, so bold or colour from an earlier run cannot linger.
    QTextCharFormat format;
    format.setFontWeight(rtf.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(rtf.italic);
    format.setFontUnderline(rtf.underline);
    // Dividing by 2.0 keeps the half: 25 half-points give 12.5 points.
    format.setFontPointSize(rtf.halfPoints / 2.0);
    // Without a colour the foreground stays unset, and the text takes the default one of wherever
    // it is shown.
    if (rtf.color) format.setForeground(QColor(rtf.color->red, rtf.color->green, rtf.color->blue));
    return format;
  }

  QTextCursor cursor_;
};

}  // namespace

bool ReadRtf(std::string_view bytes, QTextDocument& doc) {
  // Text from an earlier load would otherwise stay in the document beside the new.
  doc.clear();
  DocumentSink sink(doc);
  return ReadRtf(bytes, sink);
}
