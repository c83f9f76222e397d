// SPDX-License-Identifier: MIT
#pragma once

// The character a byte stands for in the Symbol font (Adobe's Symbol
// encoding), 0 for a byte it leaves undefined. Below 0x20, the byte itself.
char32_t SymbolCharacter(unsigned char byte);
