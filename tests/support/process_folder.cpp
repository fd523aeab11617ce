#include "support/process_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace testfiles {
namespace {

struct Folder {
  std::filesystem::path path;
  pid_t owner = 0;  // the process that removes it at exit
};

bool KeepAlways() {
  const char* keep = std::getenv("KEEP_TEST_OUTPUT");
  return keep != nullptr && std::string(keep) == "1";
}

// At exit: removed by its own process when every test passed.
void RemoveWhenPassed();

Folder& Shared() {
  static Folder folder = [] {
    // A death-test child is a fresh run of this program started by the test process.
    const bool child = !GTEST_FLAG_GET(internal_run_death_test).empty();
    const pid_t pid = child ? ::getppid() : ::getpid();
    Folder f;
    f.path = std::filesystem::path(TEST_OUTPUT_DIR) /
             (std::string(program_invocation_short_name) + "-" + std::to_string(pid));
    f.owner = child ? 0 : pid;
    return f;
  }();
  // Registered after the folder is made, so it runs before the folder's destructor.
  static const bool registered = std::atexit(RemoveWhenPassed) == 0;
  (void)registered;
  return folder;
}

void RemoveWhenPassed() {
  const Folder& f = Shared();
  // A forked child that exits normally runs this too: only the owner removes.
  if (f.owner != ::getpid() || KeepAlways()) return;
  if (!::testing::UnitTest::GetInstance()->Passed()) return;
  std::error_code ignored;
  std::filesystem::remove_all(f.path, ignored);
}

}  // namespace

std::filesystem::path ProcessFolder() {
  const std::filesystem::path& path = Shared().path;
  std::filesystem::create_directories(path);
  return path;
}

std::filesystem::path ProcessFolder(const std::string& name) {
  const std::filesystem::path path = ProcessFolder() / name;
  std::filesystem::create_directories(path);
  return path;
}

}  // namespace testfiles
