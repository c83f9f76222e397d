// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// What mail2ren reaches from the build tree when a test runs it: itself, its
// message catalogue beside it, the test locales and the fault shim. An
// ordinary user cannot enter a build tree below a private folder (a checkout
// in `mktemp -d`, say), so runs as one take a copy of them in a folder
// anyone may enter, made at the first such run and removed at exit.
struct OrdinaryUserBuild {
  std::string mail2ren;
  std::string locales;
  std::string shim;
};
const OrdinaryUserBuild& StagedForOrdinaryUser();
