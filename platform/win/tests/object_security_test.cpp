#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/machine/machine_registry.h"
#include "platform/machine/machine_root.h"
#include "platform/win/account_store.h"
#include "platform/win/error.h"
#include "platform/win/file_security.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/object_security.h"
#include "platform/win/paths.h"
#include "platform/win/process.h"
#include "platform/win/registry.h"
#include "platform/win/security_descriptor.h"
#include "platform/win/sid.h"
#include "platform/win/tests/test_machine.h"
#include "platform/win/token.h"

namespace win {
namespace {

constexpr ACCESS_MASK kFileAll = 0x1F01FF;

machine::MachineTraits Xp() {
  machine::MachineTraits traits;
  traits.user = "Ann";
  return traits;
}

std::vector<BYTE> Sid(const std::string& text) {
  return *SidFromText(text);
}

std::vector<BYTE> UserSid(const char* name) {
  return FindAccountByName(name)->sid;
}

struct Ace {
  BYTE type;
  ACCESS_MASK mask;
  std::vector<BYTE> sid;
};

// A self-relative descriptor with `owner` and a DACL of `aces`.
std::vector<BYTE> Descriptor(const std::vector<BYTE>& owner, const std::vector<Ace>& aces) {
  std::vector<BYTE> acl_buffer(1024);
  auto* acl = reinterpret_cast<ACL*>(acl_buffer.data());
  EXPECT_TRUE(InitializeAcl(acl, static_cast<DWORD>(acl_buffer.size()), ACL_REVISION));
  for (const auto& ace : aces) {
    auto sid = ace.sid;
    if (ace.type == ACCESS_ALLOWED_ACE_TYPE)
      EXPECT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, ace.mask, sid.data()));
    else
      EXPECT_TRUE(AddAccessDeniedAce(acl, ACL_REVISION, ace.mask, sid.data()));
  }
  auto owner_copy = owner;
  SECURITY_DESCRIPTOR absolute{};
  InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorOwner(&absolute, owner_copy.data(), FALSE);
  SetSecurityDescriptorDacl(&absolute, TRUE, acl, FALSE);
  return *SelfRelativeCopy(&absolute);
}

std::vector<BYTE> ReadFileSecurity(const char* path, SECURITY_INFORMATION information) {
  DWORD needed = 0;
  EXPECT_FALSE(GetFileSecurity(path, information, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buffer(needed);
  EXPECT_TRUE(GetFileSecurity(path, information, buffer.data(), needed, &needed));
  return buffer;
}

std::string OwnerOf(std::vector<BYTE>& descriptor) {
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted);
  return SidToText(owner);
}

bool EnablePrivilege(const char* name, bool on) {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token);
  TOKEN_PRIVILEGES privileges{1, {{{0, 0}, on ? SE_PRIVILEGE_ENABLED : 0}}};
  LookupPrivilegeValue(nullptr, name, &privileges.Privileges[0].Luid);
  AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  bool assigned = GetLastError() == ERROR_SUCCESS;
  CloseHandle(token);
  return assigned;
}

TEST(AclTest, AcesAreInsertedInPlaceAndTheBufferIsNeverOverrun) {
  std::vector<BYTE> buffer(sizeof(ACL) + 2 * 20);  // room for two ACEs of S-1-1-0
  auto* acl = reinterpret_cast<ACL*>(buffer.data());
  ASSERT_TRUE(InitializeAcl(acl, static_cast<DWORD>(buffer.size()), ACL_REVISION));
  auto everyone = Sid("S-1-1-0");
  ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, 1, everyone.data()));
  // A denied ACE put first.
  BYTE denied[20] = {ACCESS_DENIED_ACE_TYPE, 0, 20, 0, 2, 0, 0, 0};
  std::copy(everyone.begin(), everyone.end(), denied + 8);
  ASSERT_TRUE(AddAce(acl, ACL_REVISION, 0, denied, sizeof(denied)));
  EXPECT_FALSE(AddAccessAllowedAce(acl, ACL_REVISION, 4, everyone.data()));
  EXPECT_EQ(GetLastError(), ERROR_ALLOTTED_SPACE_EXCEEDED);
  ASSERT_EQ(acl->AceCount, 2);
  void* ace = nullptr;
  ASSERT_TRUE(GetAce(acl, 0, &ace));
  EXPECT_EQ(static_cast<ACE_HEADER*>(ace)->AceType, ACCESS_DENIED_ACE_TYPE);
  ASSERT_TRUE(GetAce(acl, 1, &ace));
  EXPECT_EQ(static_cast<ACCESS_ALLOWED_ACE*>(ace)->Mask, 1u);
  EXPECT_FALSE(GetAce(acl, 2, &ace));
  BYTE torn[6] = {0, 0, 40, 0, 0, 0};  // claims 40 bytes in 6
  EXPECT_FALSE(AddAce(acl, ACL_REVISION, MAXDWORD, torn, sizeof(torn)));
}

TEST(AclTest, SelfRelativeFormKeepsEveryPart) {
  auto owner = Sid("S-1-5-32-544");
  auto descriptor = Descriptor(owner, {{ACCESS_DENIED_ACE_TYPE, 2, Sid("S-1-1-0")}});
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(descriptor.data(), &control, &revision));
  EXPECT_EQ(control, SE_SELF_RELATIVE | SE_DACL_PRESENT);
  EXPECT_EQ(GetSecurityDescriptorLength(descriptor.data()), descriptor.size());
  EXPECT_EQ(OwnerOf(descriptor), "S-1-5-32-544");
  BOOL present = FALSE, defaulted = TRUE;
  ACL* dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor.data(), &present, &dacl, &defaulted));
  EXPECT_TRUE(present);
  EXPECT_EQ(dacl->AceCount, 1);
  // A self-relative descriptor cannot be changed in place.
  EXPECT_FALSE(SetSecurityDescriptorOwner(descriptor.data(), nullptr, FALSE));
}

TEST(FileSecurityTest, DeniedUserCannotOpenForWritingButStillReads) {
  testing::TestMachine machine(Xp());
  machine.WriteFile(machine.c() / "notes.txt", "text");
  const char* path = "C:\\notes.txt";
  auto ann = UserSid("Ann");
  // Writing the data is denied (GENERIC_WRITE itself would deny READ_CONTROL and SYNCHRONIZE,
  // which reading needs too).
  auto descriptor = Descriptor(
      Sid("S-1-5-32-544"),
      {{ACCESS_DENIED_ACE_TYPE, 0x6, ann}, {ACCESS_ALLOWED_ACE_TYPE, kFileAll, Sid("S-1-1-0")}});
  ASSERT_TRUE(SetFileSecurity(path, DACL_SECURITY_INFORMATION, descriptor.data()));

  struct Case {
    DWORD access;
    DWORD disposition;
    bool opens;
  };
  const Case cases[] = {
      {GENERIC_READ, OPEN_EXISTING, true},      {GENERIC_WRITE, OPEN_EXISTING, false},
      {FILE_APPEND_DATA, OPEN_EXISTING, false}, {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, false},
      {GENERIC_WRITE, CREATE_ALWAYS, false},
  };
  for (const auto& c : cases) {
    HANDLE file = CreateFile(path, c.access, FILE_SHARE_READ, nullptr, c.disposition, 0, nullptr);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << c.access;
    if (file != INVALID_HANDLE_VALUE)
      CloseHandle(file);
    else
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
}

TEST(FileSecurityTest, OwnerOfAnotherAccountNeedsTheRestorePrivilege) {
  testing::TestMachine machine(Xp());
  machine.WriteFile(machine.c() / "a.txt", "a");
  const char* path = "C:\\a.txt";
  auto guest = UserSid("Guest");
  auto owned_by_guest = Descriptor(guest, {});
  EXPECT_FALSE(SetFileSecurity(path, OWNER_SECURITY_INFORMATION, owned_by_guest.data()));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_OWNER);
  // Ann may take the file as her own: she is one of the Administrators of its DACL.
  auto owned_by_ann = Descriptor(UserSid("Ann"), {});
  EXPECT_TRUE(SetFileSecurity(path, OWNER_SECURITY_INFORMATION, owned_by_ann.data()));
  ASSERT_TRUE(EnablePrivilege(SE_RESTORE_NAME, true));
  EXPECT_TRUE(SetFileSecurity(path, OWNER_SECURITY_INFORMATION, owned_by_guest.data()));
  EnablePrivilege(SE_RESTORE_NAME, false);
  auto read = ReadFileSecurity(path, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION);
  EXPECT_EQ(OwnerOf(read), SidToText(guest.data()));
  // Only the owner was replaced: the DACL is still the default one.
  BOOL present = FALSE, defaulted = FALSE;
  ACL* dacl = nullptr;
  GetSecurityDescriptorDacl(read.data(), &present, &dacl, &defaulted);
  ASSERT_TRUE(present && dacl);
  EXPECT_EQ(dacl->AceCount, 3);
}

TEST(FileSecurityTest, AFolderThatRefusesNewFilesStillOpensItsOwn) {
  testing::TestMachine machine(Xp());
  machine.WriteFile(machine.c() / "Locked" / "old.txt", "a");
  auto descriptor =
      Descriptor(Sid("S-1-5-32-544"), {{ACCESS_DENIED_ACE_TYPE, FILE_ADD_FILE, UserSid("Ann")},
                                       {ACCESS_ALLOWED_ACE_TYPE, kFileAll, Sid("S-1-1-0")}});
  ASSERT_TRUE(SetFileSecurity("C:\\Locked", DACL_SECURITY_INFORMATION, descriptor.data()));

  for (DWORD disposition : {CREATE_NEW, CREATE_ALWAYS, OPEN_ALWAYS}) {
    EXPECT_EQ(CreateFile("C:\\Locked\\new.txt", GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr),
              INVALID_HANDLE_VALUE)
        << disposition;
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  char name[MAX_PATH] = {};
  EXPECT_EQ(GetTempFileName("C:\\Locked", "kyv", 0, name), 0u);
  HANDLE old =
      CreateFile("C:\\Locked\\old.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(old, INVALID_HANDLE_VALUE);
  CloseHandle(old);
}

TEST(FileSecurityTest, DescriptorStaysWithTheFileAcrossRenames) {
  testing::TestMachine machine(Xp());
  machine.WriteFile(machine.c() / "old.txt", "a");
  auto descriptor =
      Descriptor(Sid("S-1-5-18"), {{ACCESS_ALLOWED_ACE_TYPE, kFileAll, Sid("S-1-1-0")}});
  ASSERT_TRUE(EnablePrivilege(SE_RESTORE_NAME, true));
  ASSERT_TRUE(SetFileSecurity("C:\\old.txt", OWNER_SECURITY_INFORMATION, descriptor.data()));
  EnablePrivilege(SE_RESTORE_NAME, false);
  ASSERT_TRUE(MoveFile("C:\\old.txt", "C:\\new.txt"));
  auto read = ReadFileSecurity("C:\\new.txt", OWNER_SECURITY_INFORMATION);
  EXPECT_EQ(OwnerOf(read), "S-1-5-18");
}

TEST(KeySecurityTest, KeyDaclIsHonouredWhenKeysAreOpened) {
  testing::TestMachine machine(Xp());
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Guarded", 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr),
            ERROR_SUCCESS);
  auto descriptor =
      Descriptor(Sid("S-1-5-32-544"), {{ACCESS_DENIED_ACE_TYPE, KEY_SET_VALUE, Sid("S-1-1-0")},
                                       {ACCESS_ALLOWED_ACE_TYPE, KEY_ALL_ACCESS, Sid("S-1-1-0")}});
  ASSERT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor.data()), ERROR_SUCCESS);
  RegCloseKey(key);

  HKEY opened = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\guarded", 0, KEY_SET_VALUE, &opened),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Guarded", 0, nullptr, 0, KEY_WRITE,
                           nullptr, &opened, nullptr),
            ERROR_ACCESS_DENIED);
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Guarded", 0, KEY_READ, &opened),
            ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegGetKeySecurity(opened, DACL_SECURITY_INFORMATION, nullptr, &size),
            static_cast<LONG>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> read(size);
  ASSERT_EQ(RegGetKeySecurity(opened, DACL_SECURITY_INFORMATION, read.data(), &size),
            ERROR_SUCCESS);
  BOOL present = FALSE, defaulted = FALSE;
  ACL* dacl = nullptr;
  GetSecurityDescriptorDacl(read.data(), &present, &dacl, &defaulted);
  EXPECT_EQ(dacl->AceCount, 2);
  // A handle without WRITE_DAC cannot change the descriptor.
  EXPECT_EQ(RegSetKeySecurity(opened, DACL_SECURITY_INFORMATION, descriptor.data()),
            ERROR_ACCESS_DENIED);
  RegCloseKey(opened);

  // A key made again after deletion starts with the default descriptor.
  ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Guarded"), ERROR_SUCCESS);
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Guarded", 0, nullptr, 0, KEY_SET_VALUE,
                           nullptr, &opened, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(opened);
}

// Stored descriptors are read from files that can be damaged: a part whose offset or length
// points past the bytes, some only through 32-bit wrap-around, is refused rather than read.
TEST(KeySecurityTest, StoredDescriptorsWithPartsOutOfRangeAreRefused) {
  const std::string header = "01000480";  // revision 1, self-relative, a DACL
  const std::string none = "00000000";
  const std::string at_20 = "14000000";
  const std::string system_sid = "010100000000000512000000";  // S-1-5-18
  // A DACL of one ACE of 8 bytes: its mask but not its SID.
  const std::string acl_without_sid =
      "0200100001000000"
      "00000800ffffffff";
  struct Case {
    const char* name;
    std::string text;
    bool readable;
  };
  const Case cases[] = {
      {"an owner", header + at_20 + none + none + none + system_sid, true},
      {"an owner longer than the bytes",
       header + at_20 + none + none + none + "010200000000000512000000", false},
      {"an owner offset that wraps", header + "fcffffff" + none + none + none, false},
      {"an owner off a 4-byte boundary",
       header + "15000000" + none + none + none + "00" + system_sid, false},
      {"a machine's damaged line", "017dfffffffffffffffffffffdffffffffffffd0", false},
      {"a DACL offset past the end", header + none + none + none + "1c000000", false},
      {"an ACE without room for its SID", header + none + none + none + at_20 + acl_without_sid,
       false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(!SecurityFromText(c.text).empty(), c.readable) << c.name;
}

// A damaged line of the machine's key-security file refuses its key, naming the file and the
// line, as a damaged hive does; other keys keep working and the line is kept.
TEST(KeySecurityTest, AnUnreadableStoredLineRefusesItsKeyAndNamesIt) {
  testing::TestMachine machine(Xp());
  HKEY key = nullptr;
  for (const char* name : {"Software\\Damaged", "Software\\Kept"}) {
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  const auto store = machine::StateFolder(machine.root()) / "key-security";
  // As a hand or a broken disk left it: in lower case, unlike the lines the store writes.
  const std::string damaged = "2\tsoftware\\damaged\\\t017dfffffffffffffffffffffdffffffffffffd0";
  machine.WriteFile(store, damaged + "\n");

  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Damaged", 0, KEY_READ, &key),
            static_cast<LONG>(ERROR_BADDB));
  EXPECT_EQ(machine::Registry::Current().problem(),
            store.string() + ":1: the security descriptor cannot be read");

  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Kept", 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  auto descriptor =
      Descriptor(Sid("S-1-5-32-544"), {{ACCESS_ALLOWED_ACE_TYPE, KEY_ALL_ACCESS, Sid("S-1-1-0")}});
  ASSERT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor.data()), ERROR_SUCCESS);
  RegCloseKey(key);
  std::ifstream in(store);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(damaged + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("2\tSOFTWARE\\KEPT\\\t"), std::string::npos) << text;

  // Mended, the key opens again.
  machine.WriteFile(store, "");
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Damaged", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

}  // namespace
}  // namespace win
