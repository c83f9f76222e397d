// SPDX-License-Identifier: MIT
#pragma once

class QLocale;
class QTranslator;

// Loads Qt's own translation for locale (the file and message boxes' "Look
// in", "Cancel", ...) from Qt's translations folder into translator and
// installs it. False when Qt has none for that language.
bool InstallQtTranslation(QTranslator& translator, const QLocale& locale);
