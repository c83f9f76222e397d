// SPDX-License-Identifier: MIT
#include "ui/form_font.h"

#include <QStringList>

// Builds a fresh font whose families Qt tries in order, the generic one last.
QFont FormFont(int pixelSize, bool bold) {
  QFont font;
  font.setFamilies(QStringList{QString::fromUtf8("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
                               QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                               QStringLiteral("sans-serif")});
  // Pixels, unlike points, do not vary with the screen's logical DPI.
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}
