// SPDX-License-Identifier: MIT
#pragma once

// Makes std::cout and std::cerr show the program's UTF-8 text right: on a
// console through WriteConsoleW, whatever its code page; to a file or pipe
// as UTF-8 bytes, unchanged.
void UseConsoleStreams();
