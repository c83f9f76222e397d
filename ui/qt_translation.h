// SPDX-License-Identifier: MIT
#pragma once

#include <QTranslator>

class QLocale;

// Qt's own texts (the file and message boxes' "Look in", "Cancel", ...) from
// Qt's translations folder, and for Japanese the names of the file dialog's
// types that Qt 6's catalogue lacks ("Folder" moved to a context it does not
// translate).
class QtTexts : public QTranslator {
 public:
  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override;
  bool isEmpty() const override;

 private:
  friend bool InstallQtTranslation(QtTexts& translator, const QLocale& locale);
  bool japanese_ = false;
};

// Loads Qt's translation for locale into translator and installs it. False
// when Qt has none for that language.
bool InstallQtTranslation(QtTexts& translator, const QLocale& locale);
