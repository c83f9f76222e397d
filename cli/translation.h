// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// The program's own texts in the user's language, the GNU way: English in
// the source, looked up in mail2ren's catalogue and given in the character
// set of the user's locale. xgettext finds the texts by these two names.
#define _(text) Localized(text)
// Marks a text for the catalogue where it is defined; _() translates it where used.
#define N_(text) text

// text from the catalogue, or text itself where it has none.
const char* Localized(const char* text);

// Binds the catalogue: share/locale beside the program's bin/ folder (the
// build tree, or wherever the package put it), else the configured folder.
void UseMessageCatalogue();

// A translated text with its one %s replaced by value (a path may hold
// anything, so no printf).
std::string Filled(const char* text, const std::string& value);
// The same with two, the first %s replaced by first, the second by second.
std::string Filled(const char* text, const std::string& first, const std::string& second);
