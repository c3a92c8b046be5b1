// The folder that holds the emulated Windows machine this process runs on, laid out as a Wine
// prefix: drive_c/, dosdevices/, system.reg, user.reg, userdef.reg.
#ifndef PLATFORM_MACHINE_MACHINE_ROOT_H_
#define PLATFORM_MACHINE_MACHINE_ROOT_H_

#include <filesystem>
#include <stdexcept>
#include <string>

namespace machine {

class MachineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True when `dir` holds a machine root (its dosdevices folder and its system hive).
bool IsMachineRoot(const std::filesystem::path& dir);

// The machine chosen by VRNL_MACHINE, else WINEPREFIX, else ~/.wine, resolved once per process.
// Throws MachineError naming the folder when it is missing or is not a machine root; nothing is
// ever created by looking for it.
const std::filesystem::path& CurrentRoot();

// Points this process at another machine root (tests that build their own machines). Later calls
// of CurrentRoot() answer `dir`; throws MachineError when it is not a machine root.
void SetCurrentRoot(const std::filesystem::path& dir);

// The folder where this layer keeps what is its own of the machine at `root` (drive records,
// locks, journals, the named-object namespace, the program table, file metadata), so that the
// rest of the root stays as Wine lays it out.
std::filesystem::path StateFolder(const std::filesystem::path& root);

}  // namespace machine

#endif  // PLATFORM_MACHINE_MACHINE_ROOT_H_
