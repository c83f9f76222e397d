// SPDX-License-Identifier: MIT
#include "extract/read_confinement.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace {

// Everything the first version of Landlock can forbid by path: reading is
// what this confinement is for; writing, making and running are forbidden
// again here should another layer ever let them through.
constexpr uint64_t kFirstVersionAccess =
    LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE |
    LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
    LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
    LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
    LANDLOCK_ACCESS_FS_MAKE_SYM;
// Both rights must also stand in kFirstVersionAccess: the kernel refuses a rule that grants a
// right its ruleset does not handle.
constexpr uint64_t kReading = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;

// Owns one descriptor, closed on every way out, a throw included; not copyable, since two owners
// would close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(long fd) : fd_(static_cast<int>(fd)) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

void AllowReadingBeneath(const Descriptor& ruleset, const std::string& folder) {
  // O_PATH is enough for a rule, which needs the folder named, not read.
  Descriptor beneath(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  // A folder that cannot be opened for any other reason is passed over too: it gets no rule, so it
  // stays unreadable.
  if (beneath.get() < 0) return;
  landlock_path_beneath_attr rule{kReading, beneath.get()};
  if (syscall(SYS_landlock_add_rule, ruleset.get(), LANDLOCK_RULE_PATH_BENEATH, &rule, 0) != 0) {
    throw std::runtime_error("landlock_add_rule " + folder);
  }
}

}  // namespace

int LandlockVersion() {
  // With the version flag, a null attribute and size 0, the call makes no ruleset and returns the
  // version; its -1 on failure becomes 0.
  long version = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return static_cast<int>(std::max(version, 0L));
}

bool ReadOnlyBeneath(const std::vector<std::string>& folders) {
  int version = LandlockVersion();
  if (version == 0) return false;
  landlock_ruleset_attr attributes{};
  // A right handled here and granted by no rule is forbidden everywhere. REFER came with version
  // 2, and an older kernel would refuse the whole ruleset for it.
  attributes.handled_access_fs =
      kFirstVersionAccess | (version >= 2 ? LANDLOCK_ACCESS_FS_REFER : 0);
  Descriptor ruleset(syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0));
  if (ruleset.get() < 0) throw std::runtime_error("landlock_create_ruleset");
  for (const std::string& folder : folders) AllowReadingBeneath(ruleset, folder);
  // Landlock, as seccomp, is only for a process that can gain no privilege.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) throw std::runtime_error("no_new_privs");
  // Binds the calling thread and what it starts later, and cannot be undone; the descriptor may be
  // closed afterwards.
  if (syscall(SYS_landlock_restrict_self, ruleset.get(), 0) != 0) {
    throw std::runtime_error("landlock_restrict_self");
  }
  return true;
}
