// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// The core's reasons for the user are English in the source. A front end
// that speaks the user's language says how they are translated (mail2ren
// and the window: gettext's catalogue), once, before any run.
using Translator = const char* (*)(const char* text);
void SetTranslator(Translator translator);

// The text in the user's language, or as written where no translator is set.
std::string Translated(const char* text);

// The translated text with its one %s replaced by value (a path may hold
// anything, so no printf).
std::string TranslatedWith(const char* text, const std::string& value);
