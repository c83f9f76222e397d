// SPDX-License-Identifier: MIT
#include "ui/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <cstring>

namespace {

// The file dialog's type column names a folder, a drive or a link in this
// context; files get their type's name from the MIME database, translated.
constexpr char kTypeContext[] = "QAbstractFileIconProvider";
constexpr const char* kJapaneseTypes[][2] = {
    {"Folder", "フォルダー"},
    {"Drive", "ドライブ"},
    {"Shortcut", "ショートカット"},
    {"Unknown", "不明"},
};

}  // namespace

QString QtTexts::translate(const char* context, const char* sourceText, const char* disambiguation,
                           int n) const {
  QString translated = QTranslator::translate(context, sourceText, disambiguation, n);
  if (!translated.isEmpty() || !japanese_ || std::strcmp(context, kTypeContext) != 0) {
    return translated;
  }
  for (const auto& [english, japanese] : kJapaneseTypes) {
    if (std::strcmp(sourceText, english) == 0) return QString::fromUtf8(japanese);
  }
  return translated;
}

bool QtTexts::isEmpty() const { return QTranslator::isEmpty() && !japanese_; }

bool InstallQtTranslation(QtTexts& translator, const QLocale& locale) {
  if (!translator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  translator.japanese_ = locale.language() == QLocale::Japanese;
  return QCoreApplication::installTranslator(&translator);
}
