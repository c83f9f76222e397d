// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

// The X server's clock now, in the milliseconds its events carry, asked on a
// connection of its own; nothing where the program does not run on X11.
std::optional<uint32_t> WindowSystemTime();

// Whether an X event's time lies within [from, to], on the clock that wraps
// round every 49.7 days. The time 0 (CurrentTime) tells nothing: never.
bool TimeWithin(uint32_t time, uint32_t from, uint32_t to);
