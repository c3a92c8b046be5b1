// A sample machine on which the stand-in database-access server can be registered with the
// registration tool, and the settings key through which a test steers it.
#ifndef ENGINE_STORAGE_TESTS_DATABASE_ACCESS_FIXTURE_H_
#define ENGINE_STORAGE_TESTS_DATABASE_ACCESS_FIXTURE_H_

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "engine/storage/tests/database_server/database_access_settings.h"
#include "engine/testing/engine_machine_test.h"
#include "platform/machine/machine_root.h"
#include "platform/win/registry.h"

namespace engine_testing {

class DatabaseAccessMachineTest : public EngineMachineTest {
 protected:
  // Registers the stand-in with regsvr32 run on this machine; true when the tool succeeded.
  bool RegisterStandIn() {
    const std::string command = "VRNL_MACHINE='" + dir_.string() +
                                "' '" VRNL_REGSVR32 "' /s 'Z:" VRNL_BINARY_DIR
                                "/tests/Components/VrnlDatabaseAccess.dll' > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    machine::SetCurrentRoot(dir_);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  static void SetSetting(const std::string& name,
                         win::DWORD type,
                         const void* data,
                         win::DWORD size) {
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, kDatabaseAccessSettingsKey, 0, nullptr,
                                  win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
              win::ERROR_SUCCESS);
    win::RegSetValueEx(key, name.c_str(), 0, type, static_cast<const win::BYTE*>(data), size);
    win::RegCloseKey(key);
  }
  static void SetNumber(const std::string& name, win::DWORD number) {
    SetSetting(name, win::REG_DWORD, &number, sizeof(number));
  }
  static void SetText(const std::string& name, const std::string& text) {
    SetSetting(name, win::REG_SZ, text.c_str(), static_cast<win::DWORD>(text.size() + 1));
  }
  // Makes `method` of the server fail with `error`.
  static void InjectError(const std::string& method, win::DWORD error) {
    SetNumber("Fail " + method, error);
  }

  // The calls the server recorded, one a line.
  static std::string Calls() {
    win::HKEY key = nullptr;
    if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kDatabaseAccessSettingsKey, 0, win::KEY_READ,
                          &key) != win::ERROR_SUCCESS)
      return std::string();
    char text[4096] = {};
    win::DWORD size = sizeof(text) - 1;
    win::RegQueryValueEx(key, "Calls", nullptr, nullptr, reinterpret_cast<win::BYTE*>(text), &size);
    win::RegCloseKey(key);
    return text;
  }
};

}  // namespace engine_testing

#endif  // ENGINE_STORAGE_TESTS_DATABASE_ACCESS_FIXTURE_H_
