// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Makes SIGINT, SIGTERM and SIGHUP (on Windows: Ctrl+C, Ctrl+Break and the
// console closing) remove the named temporary output file, if there is one,
// before they end the program as they would have. Front ends call it once at
// start-up.
void RemoveTemporaryOnSignals();

// The named temporary file a signal is to remove; empty for none.
void SetTemporaryToRemove(const std::string& path);

// While one lives, those signals are held back and take effect when it goes:
// for work that a signal would leave half done, such as writing the output
// in place. Whichever thread a signal reaches, it waits.
class SignalsDeferred {
 public:
  SignalsDeferred();
  ~SignalsDeferred();
  SignalsDeferred(const SignalsDeferred&) = delete;
  SignalsDeferred& operator=(const SignalsDeferred&) = delete;
};
