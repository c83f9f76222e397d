// SPDX-License-Identifier: MIT
#pragma once

#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/run_process.h"

// The locale mail2ren runs under unless a test sets one: its messages are
// then the Japanese texts the tests compare. The build makes the locales
// (TEST_LOCALES, through LOCPATH), so none need be installed; LANGUAGE is
// cleared so that the user's own cannot change the language.
inline const char* const kTestLocale = "ja_JP.UTF-8";

// Runs the mail2ren the build made, and waits for it. A test's own
// environment settings come after the default ones, so LC_ALL=C wins; to test
// LANG, give LC_ALL= too.
inline ProcessResult Mail2ren(const std::vector<std::string>& args,
                              const ProcessOptions& options = {}) {
  ProcessOptions localised = options;
  localised.environment = {"LOCPATH=" TEST_LOCALES,
                           "LANGUAGE=", std::string("LC_ALL=") + kTestLocale};
  localised.environment.insert(localised.environment.end(), options.environment.begin(),
                               options.environment.end());
  return RunProcess(MAIL2REN_PATH, args, localised);
}

// strerror's text for an errno value in a locale of the build (by default
// mail2ren's), as mail2ren gives it after a colon. Japanese when the
// machine has the C library's Japanese messages (libc-l10n), else English.
inline std::string Reason(int error, const char* locale = kTestLocale) {
  setenv("LOCPATH", TEST_LOCALES, 1);
  unsetenv("LANGUAGE");
  locale_t chosen = newlocale(LC_ALL_MASK, locale, nullptr);
  std::string text = chosen ? strerror_l(error, chosen) : std::strerror(error);
  if (chosen) freelocale(chosen);
  return text;
}
