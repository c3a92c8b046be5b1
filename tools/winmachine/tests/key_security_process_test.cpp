// A registry key's descriptor set by one process guards the key in another (winmachine reg).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/security_descriptor.h"
#include "platform/win/sid.h"

namespace {

int Reg(const std::filesystem::path& machine, const std::string& arguments) {
  std::string line = VRNL_BINARY_DIR "/bin/winmachine reg '" + machine.string() + "' " + arguments +
                     " >/dev/null 2>&1";
  int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(KeySecurityProcessTest, DeniedKeyCannotBeWrittenByAnotherProcess) {
  auto dir = std::filesystem::temp_directory_path() /
             ("winmachine_key_security_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  auto machine = dir / "m";
  machine::CreateMachine(machine, machine::MachineTraits{});
  machine::SetCurrentRoot(machine);

  win::HKEY key = nullptr;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, "Software\\Guarded", 0, nullptr, 0,
                                win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
            0);
  auto everyone = *win::SidFromText("S-1-1-0");
  std::vector<win::BYTE> acl_buffer(256);
  auto* acl = reinterpret_cast<win::ACL*>(acl_buffer.data());
  win::InitializeAcl(acl, static_cast<win::DWORD>(acl_buffer.size()), win::ACL_REVISION);
  win::AddAccessDeniedAce(acl, win::ACL_REVISION, win::KEY_SET_VALUE, everyone.data());
  win::AddAccessAllowedAce(acl, win::ACL_REVISION, win::KEY_ALL_ACCESS, everyone.data());
  win::SECURITY_DESCRIPTOR descriptor{};
  win::InitializeSecurityDescriptor(&descriptor, win::SECURITY_DESCRIPTOR_REVISION);
  win::SetSecurityDescriptorDacl(&descriptor, win::TRUE, acl, win::FALSE);
  ASSERT_EQ(win::RegSetKeySecurity(key, win::DACL_SECURITY_INFORMATION, &descriptor), 0);
  win::RegCloseKey(key);

  EXPECT_NE(Reg(machine, "add 'HKLM\\Software\\Guarded' /v Name /d text /f"), 0);
  EXPECT_EQ(Reg(machine, "query 'HKLM\\Software\\Guarded'"), 0);
  EXPECT_EQ(Reg(machine, "add 'HKLM\\Software\\Open' /v Name /d text /f"), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
