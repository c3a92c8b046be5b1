/*
 * Checks shares named by network paths, file renames put off until boot, and the short, long and
 * temporary forms of names. Each test first builds its own test machine, because the Win32 calls
 * that follow act on that machine's files and registry. A delayed rename is only recorded at
 * first, in the registry or in wininit.ini, and RunPendingFileRenames then plays the part of the
 * boot that carries it out. The tests therefore look at the files before or after that call to see
 * which step changed them.
 */
#include "platform/win/paths.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/machine/machine_setup.h"
#include "platform/win/environment.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/path_resolver.h"
#include "platform/win/profile.h"
#include "platform/win/registry.h"
#include "platform/win/registry_values.h"
#include "platform/win/system_info.h"
#include "platform/win/tests/test_machine.h"

namespace win {
namespace {

// The computer name is what the share test uses as server, and the user gives the temporary folder
// its path. Having a user also matters for delayed renames, which a machine without accounts
// refuses.
machine::MachineTraits SalesPc() {
  machine::MachineTraits traits;
  traits.computer = "SALESPC";
  traits.user = "Ann";
  return traits;
}

// Registers a share as the server service keeps it, one value per share, named after it. The
// assertion leaves only this helper when it fails, not the test that called it.
void AddShare(const char* name, const char* folder) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE,
                           "SYSTEM\\CurrentControlSet\\Services\\LanmanServer\\Shares", 0, nullptr,
                           0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // A list of strings, each ended by a null, with one more null to end the list. The first piece
  // must be a std::string, since adding '\0' to a bare literal would be pointer arithmetic.
  std::string data = std::string("CSCFlags=0") + '\0' + "MaxUses=4294967295" + '\0' +
                     "Path=" + folder + '\0' + "Permissions=0" + '\0' + "Type=0" + '\0' + '\0';
  RegSetValueEx(key, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                static_cast<DWORD>(data.size()));
  RegCloseKey(key);
}

TEST(UncPathTest, SharesOfThisMachineOnly) {
  testing::TestMachine machine(SalesPc());
  ASSERT_TRUE(CreateDirectory("C:\\Shared Docs", nullptr));
  machine.WriteFile(machine.c() / "Shared Docs" / "Plan.txt", "plan");
  AddShare("Docs", "C:\\Shared Docs");

  // Server and share match in any case and keep the caller's spelling in the Windows text, while
  // names below the share take the spelling on disk. Hence the result mixes "salespc", "DOCS" and
  // "Plan.txt".
  auto resolved = ResolvePath("\\\\salespc\\DOCS\\plan.txt");
  ASSERT_TRUE(resolved);
  EXPECT_TRUE(resolved->exists);
  EXPECT_EQ(resolved->host, machine.c() / "Shared Docs" / "Plan.txt");
  EXPECT_EQ(resolved->windows.Text(), "\\\\salespc\\DOCS\\Plan.txt");
  // localhost also means this machine, and c$ reaches the root of drive C: without having been
  // added as a share.
  EXPECT_NE(GetFileAttributes("\\\\localhost\\c$\\Shared Docs\\Plan.txt"), INVALID_FILE_ATTRIBUTES);

  // An unknown server and an unknown share on this machine fail with different errors.
  EXPECT_EQ(GetFileAttributes("\\\\OTHERPC\\Docs\\Plan.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_BAD_NETPATH);
  EXPECT_EQ(GetFileAttributes("\\\\SALESPC\\Nothing\\Plan.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_BAD_NET_NAME);
}

TEST(PendingRenameTest, OnlyAdministratorsMayDelayARename) {
  testing::TestMachine machine;  // no accounts: the process runs as nobody in particular
  machine.WriteFile(machine.c() / "new.dll", "new");
  // The refusal comes at the call itself, so a caller learns of it without waiting for a boot.
  EXPECT_FALSE(MoveFileEx("C:\\new.dll", "C:\\old.dll", MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(PendingRenameTest, WininitRenamesRunAtBootOnWindows98) {
  machine::MachineTraits traits = SalesPc();
  traits.os = machine::OsVersion::kWin98;
  testing::TestMachine machine(traits);
  char windows[MAX_PATH] = {};
  ASSERT_GT(GetWindowsDirectory(windows, sizeof windows), 0u);
  const std::string folder(windows);
  machine.WriteFile(machine.c() / "new.txt", "new");
  machine.WriteFile(machine.c() / "old.txt", "old");
  machine.WriteFile(machine.c() / "stale.tmp", "");
  const std::string ini = folder + "\\wininit.ini";
  // In the Rename section the key is the new name and the value the existing file, the reverse of
  // the argument order of MoveFileEx. NUL as the new name means the file is to be deleted.
  ASSERT_TRUE(WritePrivateProfileString("Rename", "C:\\OLD.TXT", "C:\\NEW.TXT", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("Rename", "NUL", "C:\\STALE.TMP", ini.c_str()));

  // Counts both entries, the rename and the deletion. Afterwards wininit.ini is gone and
  // wininit.bak is there, so a further boot finds no renames to repeat.
  EXPECT_EQ(RunPendingFileRenames(), 2u);
  EXPECT_EQ(GetFileAttributes("C:\\new.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributes("C:\\stale.tmp"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributes(ini.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributes((folder + "\\wininit.bak").c_str()), INVALID_FILE_ATTRIBUTES);
  // old.txt existed before, so only its content shows that new.txt really took its place.
  HANDLE file = CreateFile("C:\\old.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  char buffer[8] = {};
  DWORD read = 0;
  ReadFile(file, buffer, sizeof buffer, &read, nullptr);
  CloseHandle(file);
  EXPECT_EQ(std::string(buffer, read), "new");
}

TEST(PendingRenameTest, DelayedRenamesRunAtBoot) {
  testing::TestMachine machine(SalesPc());
  machine.WriteFile(machine.c() / "new.dll", "new");
  machine.WriteFile(machine.c() / "old.dll", "old");
  machine.WriteFile(machine.c() / "stale.tmp", "");
  // Leave to replace the target is recorded with the request, as a '!' before the target's name in
  // the list checked below.
  ASSERT_TRUE(MoveFileEx("C:\\new.dll", "C:\\old.dll",
                         MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
  // A null target asks for deletion and is stored as an empty string.
  ASSERT_TRUE(MoveFileEx("C:\\stale.tmp", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  // Nothing happens before the boot.
  EXPECT_NE(GetFileAttributes("C:\\new.dll"), INVALID_FILE_ATTRIBUTES);

  auto pending =
      ReadRegistryValue(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                        "PendingFileRenameOperations");
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->type, REG_MULTI_SZ);
  // Sources and targets alternate. The three nulls at the end close the name of stale.tmp, stand
  // for its empty target, and end the list. The raw bytes are compared because a reader that stops
  // at the first empty string would lose what follows it.
  std::string expected = std::string("\\??\\C:\\new.dll") + '\0' + "!\\??\\C:\\old.dll" + '\0' +
                         "\\??\\C:\\stale.tmp" + '\0' + '\0' + '\0';
  EXPECT_EQ(std::string(pending->bytes.begin(), pending->bytes.end()), expected);

  // Two pairs are carried out. The value must then be gone, as checked at the end, or the next
  // boot would run them again.
  EXPECT_EQ(RunPendingFileRenames(), 2u);
  EXPECT_EQ(GetFileAttributes("C:\\new.dll"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributes("C:\\stale.tmp"), INVALID_FILE_ATTRIBUTES);
  char buffer[8] = {};
  HANDLE file = CreateFile("C:\\old.dll", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD read = 0;
  ReadFile(file, buffer, sizeof buffer, &read, nullptr);
  CloseHandle(file);
  EXPECT_EQ(std::string(buffer, read), "new");
  EXPECT_FALSE(ReadRegistryValue(HKEY_LOCAL_MACHINE,
                                 "SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                                 "PendingFileRenameOperations"));
}

TEST(ShortPathTest, ShortLongAndTemporaryNames) {
  testing::TestMachine machine(SalesPc());
  // The folder may already be there, which serves the test just as well.
  ASSERT_TRUE(CreateDirectory("C:\\Program Files\\Sales Reports", nullptr) ||
              GetLastError() == ERROR_ALREADY_EXISTS);
  char buffer[MAX_PATH];
  // The blank is dropped and six letters are kept before the number, so "Sales Reports" becomes
  // SALESR~1. The way back through GetLongPathName restores the spelling on disk, not the lower
  // case given here.
  DWORD length = GetShortPathName("c:\\program files\\sales reports", buffer, MAX_PATH);
  EXPECT_EQ(std::string(buffer, length), "C:\\PROGRA~1\\SALESR~1");
  length = GetLongPathName("C:\\PROGRA~1\\SALESR~1", buffer, MAX_PATH);
  EXPECT_EQ(std::string(buffer, length), "C:\\Program Files\\Sales Reports");
  // Short names are looked up from what exists, so a missing path yields 0 and an error.
  EXPECT_EQ(GetShortPathName("C:\\Program Files\\Missing", buffer, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  length = GetTempPath(MAX_PATH, buffer);
  EXPECT_EQ(std::string(buffer, length), "C:\\Documents and Settings\\Ann\\Local Settings\\Temp\\");
  char name[MAX_PATH];
  // Only the first three letters of the prefix are used. The number 0 asks for an unused one, and
  // the file is created to hold the name.
  UINT number = GetTempFileName("C:\\Program Files", "report", 0, name);
  ASSERT_NE(number, 0u);
  EXPECT_TRUE(std::string(name).starts_with("C:\\Program Files\\rep"));
  EXPECT_TRUE(std::string(name).ends_with(".TMP"));
  EXPECT_NE(GetFileAttributes(name), INVALID_FILE_ATTRIBUTES);
  // The first file still exists, so the same number cannot be given again.
  UINT second = GetTempFileName("C:\\Program Files", "report", 0, name);
  EXPECT_NE(second, number);
  // A number given by the caller is cut to its low 16 bits: 0x1234F becomes 0x234F, which is both
  // returned and written into the name. A prefix shorter than three letters is used whole.
  EXPECT_EQ(GetTempFileName("C:\\Program Files", "ab", 0x1234F, name), 0x234Fu);
  EXPECT_STREQ(name, "C:\\Program Files\\ab234F.TMP");
}

}  // namespace
}  // namespace win
