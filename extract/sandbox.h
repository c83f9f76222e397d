// SPDX-License-Identifier: MIT
#pragma once

// Confines the calling process, the extraction child, for good: no file
// read by path but poppler's character maps (where the kernel has
// Landlock), resource limits (address space, open files, no file written,
// no core), then a seccomp filter that lets through only what reading a
// document from standard input and writing text to standard output needs;
// any other system call kills the process. Throws std::runtime_error when
// the confinement cannot be set up.
void EnterSandbox();

// Lets the next document use this many more seconds of CPU time: the child
// serves many documents, each gets its own share.
void AllowCpuSeconds(unsigned seconds);
