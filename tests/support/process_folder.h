// A folder of the test process's own for every file its tests write. CTest runs the shards of one
// test binary side by side (tests/CMakeLists.txt), so a file of a fixed name in a shared folder
// would be written by one process while another reads or removes it.
//
//   const std::filesystem::path dir = testfiles::ProcessFolder("object_model");  // made
//
// The folder is <build>/test-output/<program>-<pid>/, made on first use; a death-test child (a
// fresh run of the program) uses its parent's. At exit the process that made it removes it when
// every test passed, and keeps it after a failure, with the pictures the failed checks wrote, for
// inspection; KEEP_TEST_OUTPUT=1 keeps it always.
#pragma once

#include <filesystem>
#include <string>

namespace testfiles {

// The process's folder, made when missing.
std::filesystem::path ProcessFolder();
// A folder of that name (a relative path) within it, made when missing.
std::filesystem::path ProcessFolder(const std::string& name);

}  // namespace testfiles
