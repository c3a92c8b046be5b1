// The least machine a fuzz target runs on: a new temporary root with drive C: and an empty system
// hive, made the process's current machine.
#ifndef PLATFORM_MACHINE_FUZZ_MACHINE_H_
#define PLATFORM_MACHINE_FUZZ_MACHINE_H_

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/machine/machine_root.h"

namespace machine {

// `name` tells the targets' roots apart in the temporary folder.
inline std::filesystem::path MakeFuzzMachine(const std::string& name) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / ("vrnl-" + name + "-fuzz-XXXXXX")).string();
  std::filesystem::path root = mkdtemp(pattern.data());
  std::filesystem::create_directories(root / "drive_c");
  std::filesystem::create_directories(root / "dosdevices");
  std::filesystem::create_directory_symlink("../drive_c", root / "dosdevices" / "c:");
  std::ofstream(root / "system.reg") << "WINE REGISTRY Version 2\n";
  SetCurrentRoot(root);
  return root;
}

}  // namespace machine

#endif  // PLATFORM_MACHINE_FUZZ_MACHINE_H_
