// SPDX-License-Identifier: MIT
#include "tests/cli/ordinary_user_build.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Copies the program, its share folder, the locales and the shim into a fresh folder under /tmp
// and keeps their new paths. The first call of StagedForOrdinaryUser does the copying, and later
// calls return the same object, whose destructor removes the folder at exit.
class StagedBuild {
 public:
  StagedBuild() {
    char pattern[] = "/tmp/mail2ren-staged-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a staging folder");
    root_ = pattern;
    // mkdtemp makes the folder with mode 0700, so without this no other user could enter it.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    fs::path program(MAIL2REN_PATH);
    fs::create_directories(root_ / "bin");
    fs::copy_file(program, root_ / "bin" / "mail2ren");
    fs::copy(program.parent_path() / ".." / "share", root_ / "share", fs::copy_options::recursive);
    fs::copy(TEST_LOCALES, root_ / "locales", fs::copy_options::recursive);
    fs::copy_file(SHIM_PATH, root_ / "libfile_system_shim.so");
    build_ = {root_ / "bin" / "mail2ren", root_ / "locales", root_ / "libfile_system_shim.so"};
  }
  ~StagedBuild() {
    // With an error code remove_all reports failure without throwing, as an exception leaving a
    // destructor would end the process.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const OrdinaryUserBuild& Build() const { return build_; }

 private:
  fs::path root_;
  OrdinaryUserBuild build_;
};

}  // namespace

const OrdinaryUserBuild& StagedForOrdinaryUser() {
  static const StagedBuild staged;
  return staged.Build();
}
