// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// The version of the kernel's Landlock, which confines what a process may
// open by path; 0 where the kernel has none or has it turned off.
int LandlockVersion();

// From now on this process, and what it starts, opens files and lists
// folders only beneath `folders` (missing ones are skipped), and reaches
// no other process's memory. False where the kernel has no Landlock;
// throws std::runtime_error when it has one and the confinement fails.
bool ReadOnlyBeneath(const std::vector<std::string>& folders);
