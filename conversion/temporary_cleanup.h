// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Makes SIGINT, SIGTERM and SIGHUP remove the named temporary output file,
// if there is one, before they end the program as they would have. Front ends
// call it once at start-up.
void RemoveTemporaryOnSignals();

// The named temporary file a signal is to remove; empty for none.
void SetTemporaryToRemove(const std::string& path);
