// SPDX-License-Identifier: MIT
#pragma once

// Ends the process with status once its work is written and its streams
// flushed, without unloading the libraries: GIO, which libgsf loads for the
// .msg reader, reads and watches the registry from a thread of its own from
// start-up, and under Wine a process ending in the usual way while that
// thread lives was now and then killed (status 137), its output complete.
[[noreturn]] void EndProcess(int status);
