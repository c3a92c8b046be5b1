// A machine root in a temporary folder for tests, which the process is pointed at: by default a
// bare one (dosdevices/ with c: -> ../drive_c and z: -> /, an empty system hive), or a whole
// machine of a chosen Windows version.
#ifndef PLATFORM_WIN_TESTS_TEST_MACHINE_H_
#define PLATFORM_WIN_TESTS_TEST_MACHINE_H_

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"

namespace win::testing {

class TestMachine {
 public:
  TestMachine() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vrnl-files-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    std::filesystem::create_directories(root_ / "drive_c");
    std::filesystem::create_directories(root_ / "dosdevices");
    std::filesystem::create_directory_symlink("../drive_c", root_ / "dosdevices" / "c:");
    std::filesystem::create_directory_symlink("/", root_ / "dosdevices" / "z:");
    std::ofstream(root_ / "system.reg") << "WINE REGISTRY Version 2\n";
    machine::SetCurrentRoot(root_);
  }
  // A whole machine of the given Windows version, as machine creation makes it.
  explicit TestMachine(const machine::MachineTraits& traits) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vrnl-files-XXXXXX").string();
    holder_ = mkdtemp(pattern.data());
    root_ = holder_ / "machine";
    machine::CreateMachine(root_, traits);
    machine::SetCurrentRoot(root_);
  }
  ~TestMachine() {
    std::error_code ec;
    std::filesystem::remove_all(holder_.empty() ? root_ : holder_, ec);
  }
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path c() const { return root_ / "drive_c"; }

  // Makes `letter`: lead to `folder` (relative links are taken from dosdevices/).
  void Link(char letter, const std::filesystem::path& folder) const {
    auto link = root_ / "dosdevices" / (std::string(1, letter) + ":");
    std::error_code ec;
    std::filesystem::remove(link, ec);
    std::filesystem::create_directory_symlink(folder, link);
  }

  void WriteFile(const std::filesystem::path& host, const std::string& text) const {
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << text;
  }

 private:
  std::filesystem::path holder_;
  std::filesystem::path root_;
};

}  // namespace win::testing

#endif  // PLATFORM_WIN_TESTS_TEST_MACHINE_H_
