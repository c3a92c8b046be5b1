// For tests that create shortcut objects through the COM runtime: a sample machine in a temporary
// folder on which the shell's shortcut server library is registered, with COM initialized.
#ifndef PLATFORM_SHELL_TESTS_SHELL_REGISTRATION_H_
#define PLATFORM_SHELL_TESTS_SHELL_REGISTRATION_H_

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/com/runtime.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/library.h"

namespace shell_testing {

// Registers the shell's server library on the current machine.
inline bool RegisterShellServer() {
  win::HMODULE server = win::LoadLibrary("Z:" VRNL_BINARY_DIR "/bin/Components/VrnlShell.dll");
  auto entry = server ? reinterpret_cast<win::DllRegisterServerFunction>(
                            win::GetProcAddress(server, "DllRegisterServer"))
                      : nullptr;
  return entry && entry() >= 0;
}

class ShellMachine {
 public:
  ShellMachine()
      : dir_(std::filesystem::temp_directory_path() /
             ("vrnl-shell-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(dir_);
    machine::CreateMachine(dir_, machine::MachineTraits{});
    machine::SetCurrentRoot(dir_);
    win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED);
    registered_ = RegisterShellServer();
  }
  ~ShellMachine() {
    win::CoUninitialize();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  ShellMachine(const ShellMachine&) = delete;
  ShellMachine& operator=(const ShellMachine&) = delete;

  bool registered() const { return registered_; }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  bool registered_ = false;
};

}  // namespace shell_testing

#endif  // PLATFORM_SHELL_TESTS_SHELL_REGISTRATION_H_
