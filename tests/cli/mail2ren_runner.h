// SPDX-License-Identifier: MIT
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/cli/ordinary_user_build.h"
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
  std::string program = MAIL2REN_PATH;
  std::string locales = TEST_LOCALES;
  std::string shim = SHIM_PATH;
  if (options.asOrdinaryUser && geteuid() == 0) {
    const OrdinaryUserBuild& staged = StagedForOrdinaryUser();
    program = staged.mail2ren;
    locales = staged.locales;
    shim = staged.shim;
  }
  ProcessOptions localised = options;
  localised.environment = {"LOCPATH=" + locales, "LANGUAGE=", std::string("LC_ALL=") + kTestLocale};
  for (const std::string& setting : options.environment) {
    bool preload = setting == std::string("LD_PRELOAD=") + SHIM_PATH;
    localised.environment.push_back(preload ? "LD_PRELOAD=" + shim : setting);
  }
  return RunProcess(program, args, localised);
}

// strerror's text for an errno value in a locale of the build (by default
// mail2ren's), as mail2ren gives it after a colon: Japanese when the machine
// has the C library's Japanese messages (libc-l10n), else English. Asked of
// a child process, so that this one keeps its own locale.
inline std::string Reason(int error, const char* locale = kTestLocale) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return std::strerror(error);
  pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    setenv("LOCPATH", TEST_LOCALES, 1);
    unsetenv("LANGUAGE");
    setlocale(LC_ALL, locale);
    const char* text = std::strerror(error);
    ssize_t written = write(pipeFds[1], text, std::strlen(text));
    _exit(written < 0 ? 1 : 0);
  }
  close(pipeFds[1]);
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(got));
  }
  close(pipeFds[0]);
  waitpid(child, nullptr, 0);
  return text;
}
