// Loads a built extension library as the engine does, on a machine with a second user's hive
// loaded under HKEY_USERS, and reads the answers its functions leave there.
#ifndef EXTENSIONS_TESTING_EXTENSION_TEST_H_
#define EXTENSIONS_TESTING_EXTENSION_TEST_H_

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/library.h"
#include "platform/win/path_resolver.h"
#include "platform/win/process.h"
#include "platform/win/registry.h"
#include "platform/win/sync.h"
#include "platform/win/tests/test_machine.h"
#include "platform/win/waitable.h"
#include "shared/files/shell_access.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"

namespace extension_testing {

inline constexpr char kUserHive[] = "S-1-5-21-7-8-9-1004";
inline constexpr char kUserRoot[] = "HKU\\S-1-5-21-7-8-9-1004";

// A whole machine of one Windows version in a folder of its own.
template <machine::OsVersion kOs>
struct MachineOf : win::testing::TestMachine {
  MachineOf() : TestMachine(Traits()) {}
  static machine::MachineTraits Traits() {
    machine::MachineTraits traits;
    traits.os = kOs;
    return traits;
  }
};

// Starts the test helper program as "C:\Programs\<name>" with `command` followed by a ready event
// (and `after` behind it), and waits until the helper has set it; null when it did not.
inline std::unique_ptr<ShellAccess> StartHelper(const std::string& name,
                                                const std::string& command,
                                                const std::string& after = "") {
  const std::string program = "C:\\Programs\\" + name;
  win::CreateDirectory("C:\\Programs", nullptr);
  if (!win::SetProgramMapping(program, VRNL_BINARY_DIR "/tests/win_test_helper"))
    return nullptr;
  const std::string event = "vrnl-ready-" + name;
  win::HANDLE ready = win::CreateEvent(nullptr, win::TRUE, win::FALSE, event.c_str());
  auto started = std::make_unique<ShellAccess>(
      FilePath(program), command + " " + event + (after.empty() ? "" : " " + after));
  const bool running =
      started->Execute() && win::WaitForSingleObject(ready, 10000) == win::WAIT_OBJECT_0;
  win::CloseHandle(ready);
  return running ? std::move(started) : nullptr;
}

// `Machine` makes the machine root and points the process at it; `kLibrary` names the library
// in ScriptExtensions ("KYVScriptExtension").
template <class Machine, const char* kLibrary>
class ExtensionTestOn : public ::testing::Test {
 protected:
  using ScriptFunction = int (*)(const char*);

  void SetUp() override {
    std::ofstream(machine::CurrentRoot() / "drive_c" / "ann.dat") << "WINE REGISTRY Version 2\n";
    ASSERT_EQ(win::RegLoadKey(win::HKEY_USERS, kUserHive, "C:\\ann.dat"), win::ERROR_SUCCESS);
    Load();
  }
  void TearDown() override {
    if (library_)
      win::FreeLibrary(library_);
    win::RegUnLoadKey(win::HKEY_USERS, kUserHive);
  }

  // A fresh load, as for every engine call.
  void Load() {
    if (library_)
      win::FreeLibrary(library_);
    auto path = win::HostToWindowsPath(std::string(VRNL_BINARY_DIR) + "/bin/ScriptExtensions/" +
                                       kLibrary + ".so");
    ASSERT_TRUE(path);
    std::string dll = path->substr(0, path->size() - 3) + ".dll";
    library_ = win::LoadLibrary(dll.c_str());
    ASSERT_NE(library_, nullptr) << dll;
  }

  win::FARPROC Export(const char* name) { return win::GetProcAddress(library_, name); }

  // SetCurrentUserKey(root) then the function, as the engine calls it.
  int Call(const char* function, const std::string& argument, const char* root = kUserRoot) {
    auto set_root = reinterpret_cast<ScriptFunction>(Export("SetCurrentUserKey"));
    auto call = reinterpret_cast<ScriptFunction>(Export(function));
    EXPECT_NE(set_root, nullptr);
    EXPECT_NE(call, nullptr) << function;
    if (!set_root || !call)
      return -1;
    set_root(root);
    return call(argument.c_str());
  }

  static std::string ResultKey(const std::string& sub_key, const char* root = kUserRoot) {
    return std::string(root) + "\\Software\\Talvora Systems\\Varnell Tan\\KYVScriptExtension\\" +
           sub_key;
  }

  // A string result, or nothing when the value is missing.
  static std::optional<std::string> Result(const std::string& sub_key,
                                           const std::string& name,
                                           const char* root = kUserRoot) {
    RegistryKey key(ResultKey(sub_key, root));
    if (!key.Open(win::KEY_QUERY_VALUE))
      return std::nullopt;
    auto found = key.FindValue(name);
    if (found == key.EndValues())
      return std::nullopt;
    return found->GetString();
  }

  static win::DWORD ValueCount(const std::string& sub_key) {
    RegistryKey key(ResultKey(sub_key));
    return key.Open(win::KEY_QUERY_VALUE) ? key.GetValueCount() : 0;
  }

  Machine machine_;
  win::HMODULE library_ = nullptr;
};

}  // namespace extension_testing

#endif  // EXTENSIONS_TESTING_EXTENSION_TEST_H_
