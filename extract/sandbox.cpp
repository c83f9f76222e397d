// SPDX-License-Identifier: MIT
#include "extract/sandbox.h"

#include <fcntl.h>
#include <iconv.h>
#include <fontconfig/fontconfig.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <stdexcept>

#include "extract/read_confinement.h"
#include "rtf/rtf_reader.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' runtime reserves terabytes of shadow memory, and on exit
// their leak checker stops the process with ptrace from a clone: the
// sanitized build keeps the limits and forbids by name what the shipped
// filter never allows, letting the rest through.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

constexpr rlim_t kAddressSpace = rlim_t{1} << 30;
constexpr rlim_t kOpenFiles = 16;
// The hard limit of CPU time over the child's whole life; each document
// raises the soft limit by its share.
constexpr rlim_t kCpuLifetimeSeconds = 3600;

// Never above the limit the child was started with: a tighter one from the
// user's shell (ulimit -n 8, say) stays, rather than failing to confine.
void Limit(int resource, rlim_t soft, rlim_t hard) {
  rlimit current{};
  if (getrlimit(resource, &current) == 0) hard = std::min(hard, current.rlim_max);
  rlimit limit{std::min(soft, hard), hard};
  if (setrlimit(resource, &limit) != 0) throw std::runtime_error("setrlimit");
}

struct FilterFree {
  void operator()(scmp_filter_ctx filter) const { seccomp_release(filter); }
};
using Filter = std::unique_ptr<void, FilterFree>;

void Rule(const Filter& filter, uint32_t action, int call,
          std::initializer_list<scmp_arg_cmp> args) {
  if (seccomp_rule_add_array(filter.get(), action, call, static_cast<unsigned>(args.size()),
                             args.begin()) != 0) {
    throw std::runtime_error("seccomp_rule_add");
  }
}

// What document reading needs, and nothing that reaches out of the
// process: no socket, no exec, no fork, no file opened for writing.
void AllowNeeded(const Filter& filter) {
  constexpr uint32_t kAllow = SCMP_ACT_ALLOW;
  // The request in, the answer out, messages on standard error.
  Rule(filter, kAllow, SCMP_SYS(read), {});
  Rule(filter, kAllow, SCMP_SYS(write), {SCMP_A0(SCMP_CMP_EQ, STDOUT_FILENO)});
  Rule(filter, kAllow, SCMP_SYS(write), {SCMP_A0(SCMP_CMP_EQ, STDERR_FILENO)});
  // Data files read-only, where the confinement of reads lets them:
  // poppler's character maps (poppler-data).
  Rule(filter, kAllow, SCMP_SYS(openat),
       {SCMP_A2(SCMP_CMP_MASKED_EQ, O_ACCMODE | O_CREAT | O_TRUNC, O_RDONLY)});
  for (int call : {SCMP_SYS(close), SCMP_SYS(newfstatat), SCMP_SYS(fstat), SCMP_SYS(lseek),
                   SCMP_SYS(pread64), SCMP_SYS(getdents64)}) {
    Rule(filter, kAllow, call, {});
  }
  // Memory for the parsers; never executable. Code cannot be loaded, so
  // a character set whose iconv module was not loaded before is refused
  // (EPERM) and the reader falls back, rather than the child dying.
  Rule(filter, kAllow, SCMP_SYS(brk), {});
  Rule(filter, kAllow, SCMP_SYS(mmap), {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)});
  Rule(filter, kAllow, SCMP_SYS(mprotect), {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)});
  Rule(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(mmap),
       {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, PROT_EXEC)});
  Rule(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(mprotect),
       {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, PROT_EXEC)});
  Rule(filter, kAllow, SCMP_SYS(munmap), {});
  Rule(filter, kAllow, SCMP_SYS(mremap), {});
  Rule(filter, kAllow, SCMP_SYS(madvise), {});
  // The C library's locks.
  Rule(filter, kAllow, SCMP_SYS(futex), {});
  // Each document's time on the clock, which the C library reads without
  // a system call where it can, with one where it cannot.
  Rule(filter, kAllow, SCMP_SYS(clock_gettime), {SCMP_A0(SCMP_CMP_EQ, CLOCK_MONOTONIC)});
  // Each document's CPU share: the soft CPU limit of the process itself.
  Rule(filter, kAllow, SCMP_SYS(getrusage), {});
  Rule(filter, kAllow, SCMP_SYS(prlimit64),
       {SCMP_A0(SCMP_CMP_EQ, 0), SCMP_A1(SCMP_CMP_EQ, RLIMIT_CPU)});
  // Leaving, and abort() of a failed check, which signals the process itself.
  Rule(filter, kAllow, SCMP_SYS(exit_group), {});
  Rule(filter, kAllow, SCMP_SYS(exit), {});
  Rule(filter, kAllow, SCMP_SYS(rt_sigprocmask), {});
  Rule(filter, kAllow, SCMP_SYS(rt_sigreturn), {});
  Rule(filter, kAllow, SCMP_SYS(getpid), {});
  Rule(filter, kAllow, SCMP_SYS(gettid), {});
  Rule(filter, kAllow, SCMP_SYS(tgkill),
       {SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(getpid()))});
}

// The sanitized build's filter: what the shipped one forbids most plainly,
// forbidden by name.
void ForbidByName(const Filter& filter) {
  constexpr uint32_t kKill = SCMP_ACT_KILL_PROCESS;
  for (int call : {SCMP_SYS(socket), SCMP_SYS(connect), SCMP_SYS(execve), SCMP_SYS(execveat),
                   SCMP_SYS(fork), SCMP_SYS(vfork), SCMP_SYS(creat), SCMP_SYS(open)}) {
    Rule(filter, kKill, call, {});
  }
  Rule(filter, kKill, SCMP_SYS(openat), {SCMP_A2(SCMP_CMP_MASKED_EQ, O_ACCMODE, O_WRONLY)});
  Rule(filter, kKill, SCMP_SYS(openat), {SCMP_A2(SCMP_CMP_MASKED_EQ, O_ACCMODE, O_RDWR)});
  Rule(filter, kKill, SCMP_SYS(openat), {SCMP_A2(SCMP_CMP_MASKED_EQ, O_CREAT, O_CREAT)});
}

}  // namespace

namespace {

// The C library's qsort asks the system for its memory size (sysinfo) the
// first time it sorts more than a kilobyte, and keeps the answer: asked here,
// before the filter, a crowded page that poppler sorts later asks nothing.
void SortOnce() {
  std::array<int, 1024> values{};
  std::qsort(values.data(), values.size(), sizeof(int), [](const void* a, const void* b) {
    return *static_cast<const int*>(a) - *static_cast<const int*>(b);
  });
}

// What poppler's first font lookup reads: fontconfig's configuration and
// font list, the program's name and the default languages, kept after.
void LookUpAFont() {
  FcPattern* pattern = FcPatternCreate();
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcPatternDestroy(pattern);
}

}  // namespace

// What the parsers would load later, loaded while loading code is still
// allowed: the iconv modules of poppler's UTF-16 and of every Windows code
// page an RTF document may name (held open for the process's life), the
// time zone, the memory size qsort asks for, and the font configuration
// poppler looks up a font in for a form's fields (read later, its first
// call would kill the reader: every PDF form lost its text).
void LoadAhead() {
  LookUpAFont();
  iconv_open("UTF-8", "UTF-16");
  for (const std::string& charset : RtfCharsets()) iconv_open("UTF-8", charset.c_str());
  tzset();
  SortOnce();
}

void EnterSandbox() {
  LoadAhead();
  // By path, only poppler's character maps: never the user's files nor,
  // through /proc, another process's memory.
  ReadOnlyBeneath({MAIL2REN_POPPLER_DATA_DIR});
  if (!kSanitized) Limit(RLIMIT_AS, kAddressSpace, kAddressSpace);
  Limit(RLIMIT_NOFILE, kOpenFiles, kOpenFiles);
  Limit(RLIMIT_FSIZE, 0, 0);
  Limit(RLIMIT_CORE, 0, 0);
  Limit(RLIMIT_CPU, 1, kCpuLifetimeSeconds);
  Filter filter(seccomp_init(kSanitized ? SCMP_ACT_ALLOW : SCMP_ACT_KILL_PROCESS));
  if (!filter) throw std::runtime_error("seccomp_init");
  if (kSanitized) {
    ForbidByName(filter);
  } else {
    AllowNeeded(filter);
  }
  if (seccomp_load(filter.get()) != 0) throw std::runtime_error("seccomp_load");
}

void AllowCpuSeconds(unsigned seconds) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  rlim_t used = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec);
  rlimit limit{};
  getrlimit(RLIMIT_CPU, &limit);
  limit.rlim_cur = std::min(used + seconds, limit.rlim_max);
  setrlimit(RLIMIT_CPU, &limit);
}
