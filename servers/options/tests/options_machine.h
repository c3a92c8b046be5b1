// A sample machine for the options server's tests: the XML parser registered, the server library
// registered from a copy in a folder of this test process (so the defaults file beside it belongs
// to the process; a library stays loaded for the life of a process), and App Paths naming the
// program folder "C:\Program Files\Varnell Tan".
#ifndef SERVERS_OPTIONS_TESTS_OPTIONS_MACHINE_H_
#define SERVERS_OPTIONS_TESTS_OPTIONS_MACHINE_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/com/runtime.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/error.h"
#include "platform/win/library.h"
#include "platform/win/path_resolver.h"
#include "platform/win/registry.h"

namespace options_testing {

inline constexpr char kProgramFolder[] = "C:\\Program Files\\Varnell Tan";

// The host path of a Windows path on the current machine.
inline std::filesystem::path HostOf(const std::string& windows_path) {
  const auto resolved = win::ResolvePath(windows_path);
  return resolved ? resolved->host : std::filesystem::path();
}

inline std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

inline void WriteHostFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline bool RegisterServer(const std::string& windows_path) {
  win::HMODULE module = win::LoadLibrary(windows_path.c_str());
  auto entry = module ? reinterpret_cast<win::DllRegisterServerFunction>(
                            win::GetProcAddress(module, "DllRegisterServer"))
                      : nullptr;
  return entry && entry() == win::S_OK;
}

// Sets App Paths "Path" of the program to `folder`.
inline void SetAppPath(const std::string& folder) {
  win::HKEY key = nullptr;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE,
                                "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App "
                                "Paths\\VarnellTan.exe",
                                0, nullptr, win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS,
                                nullptr, &key, nullptr),
            win::ERROR_SUCCESS);
  win::RegSetValueEx(key, "Path", 0, win::REG_SZ,
                     reinterpret_cast<const win::BYTE*>(folder.c_str()),
                     static_cast<win::DWORD>(folder.size() + 1));
  win::RegCloseKey(key);
}

// The process's folder that holds the copy of the server library.
class ServerCopy {
 public:
  static const std::filesystem::path& Folder() {
    static const ServerCopy copy;
    return copy.folder_;
  }

 private:
  ServerCopy()
      : folder_(std::filesystem::temp_directory_path() /
                ("vrnl-options-server-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::filesystem::copy_file(VRNL_BINARY_DIR "/bin/Components/KYVXMLAccess.so",
                               folder_ / "KYVXMLAccess.so");
  }
  ~ServerCopy() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::filesystem::path folder_;
};

class OptionsMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("vrnl-options-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    machine::CreateMachine(dir_, machine::MachineTraits{});
    machine::SetCurrentRoot(dir_);
    ASSERT_EQ(win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED), win::S_OK);
    ASSERT_TRUE(RegisterServer("Z:" VRNL_BINARY_DIR "/bin/Components/VrnlXmlParser.dll"));
    std::filesystem::create_directories(dir_ / "drive_c" / "Program Files" / "Varnell Tan");
    server_folder_ = ServerCopy::Folder();
    std::filesystem::remove(server_folder_ / "DefaultKYVOptions.xml");
    const auto server = win::HostToWindowsPath(server_folder_ / "KYVXMLAccess.dll");
    ASSERT_TRUE(server);
    ASSERT_TRUE(RegisterServer(*server));
    SetAppPath(kProgramFolder);
  }

  void TearDown() override {
    win::CoUninitialize();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  void WriteDefaults(const std::string& text) {
    WriteHostFile(server_folder_ / "DefaultKYVOptions.xml", text);
  }

  std::filesystem::path dir_;
  std::filesystem::path server_folder_;
};

}  // namespace options_testing

#endif  // SERVERS_OPTIONS_TESTS_OPTIONS_MACHINE_H_
