// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string_view>

// The extraction child's life: confines itself, then answers requests read
// from standard input on standard output until standard input ends.
// beforeEach sees each document's bytes first, inside the confinement (the
// tests' hostile child acts there). Returns the exit status.
int ServeExtractions(const std::function<void(std::string_view)>& beforeEach);
