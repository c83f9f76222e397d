// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

// The processors this process may run on (taskset, a container's share),
// at least 1.
size_t UsableCores();
