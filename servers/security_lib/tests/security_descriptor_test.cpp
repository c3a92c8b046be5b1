/*
 * Checks access lists, descriptors and the file and registry objects that store them, against a
 * fresh simulated machine per fixture test. The list tests compute effective rights in memory; the
 * others build a list with Entry, put it in a SecurityDescriptor, write it through FileSecurity or
 * RegistryKeySecurity and read it back into a second descriptor. Some then open the file or key
 * through the platform calls, to show that the stored list is enforced and not merely kept. Files
 * must exist on the machine's drive before their security is written, which is what WriteHostFile
 * is for.
 */
#include "servers/security_lib/security_descriptor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "platform/win/account_store.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/registry.h"
#include "platform/win/security_descriptor.h"
#include "platform/win/token.h"
#include "servers/security_lib/access_rights_mapping.h"
#include "servers/security_lib/security_object.h"
#include "servers/security_lib/tests/account_machine.h"
#include "servers/security_lib/well_known_identifiers.h"

namespace {

constexpr win::BYTE kAllow = win::ACCESS_ALLOWED_ACE_TYPE;
constexpr win::BYTE kDeny = win::ACCESS_DENIED_ACE_TYPE;
// The value GENERIC_ALL maps to for files, as the mapping test below checks.
constexpr win::ACCESS_MASK kFileAll = 0x1F01FF;

using SecurityDescriptorTest = AccountMachineTest;

// The empty domain leaves the search to the system. A name that is not found gives an invalid
// identifier and no test failure, so a misspelt name shows up later as a failed comparison.
SecurityIdentifier ByName(const std::string& name) {
  SecurityIdentifier identifier;
  identifier.LookupByName(name, "");
  return identifier;
}

// Builds one entry to be handed straight to Append, which takes over the pointer. With the default
// inherit flags of 0 the entry applies to the object itself.
std::unique_ptr<AccessControlEntry> Entry(win::BYTE type,
                                          win::ACCESS_MASK mask,
                                          const SecurityIdentifier& identifier,
                                          win::BYTE inherit = 0) {
  auto entry = std::make_unique<AccessControlEntry>();
  entry->SetType(type);
  entry->SetMask(mask);
  entry->SetIdentifier(identifier);
  entry->SetInheritFlags(inherit);
  return entry;
}

// Creates the parent folders too, since a new machine has no folder such as Data. The stream is a
// temporary, so the file is closed before any security call opens it.
void WriteHostFile(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "data";
}

// Each case is evaluated for Ann, an administrator, in list order: the first entry to decide a bit
// settles it. With deny 0x2 first, the later full allow adds all but that bit, giving 0x1F01FD;
// with the allow first, the deny finds bit 0x2 already granted and changes nothing.
TEST_F(SecurityDescriptorTest, EffectiveRightsFollowTheOrderOfAllowAndDeny) {
  SecurityIdentifier ann = ByName("Ann");
  SecurityIdentifier guest = GuestAccountSid();
  const SecurityIdentifier& admins = AdministratorsGroupSid();
  struct Ace {
    win::BYTE type;
    win::ACCESS_MASK mask;
    SecurityIdentifier who;
    win::BYTE inherit;
  };
  struct Case {
    const char* what;
    std::vector<Ace> aces;
    win::ACCESS_MASK effective;
  };
  const Case cases[] = {
      {"GENERIC_ALL for Everyone", {{kAllow, win::GENERIC_ALL, EveryoneSid(), 0}}, kFileAll},
      {"deny before allow wins",
       {{kDeny, 0x2, ann, 0}, {kAllow, kFileAll, ann, 0}},
       kFileAll & ~0x2u},
      {"deny after allow is too late",
       {{kAllow, kFileAll, ann, 0}, {kDeny, 0x2, ann, 0}},
       kFileAll},
      {"through Administrators", {{kAllow, 0x1, admins, 0}}, 0x1},
      {"another account's entry", {{kAllow, kFileAll, guest, 0}}, 0},
      {"inherit-only entries skipped",
       {{kAllow, kFileAll, ann, win::INHERIT_ONLY_ACE}, {kAllow, 0x1, ann, 0}},
       0x1},
      {"generic read mapped", {{kAllow, win::GENERIC_READ, ann, 0}}, 0x120089},
      {"empty list: nothing", {}, 0},
  };
  // Without this filter the inherit-only case would count its full allow and give 0x1F01FF instead
  // of 0x1.
  NotInheritOnlyFilter applies;
  for (const auto& c : cases) {
    AccessControlList list;
    // A new list is null, meaning unrestricted. The last case appends nothing, so without this
    // call it would be granted everything instead of 0.
    list.SetNull(false);
    for (const auto& ace : c.aces)
      list.Append(Entry(ace.type, ace.mask, ace.who, ace.inherit));
    EXPECT_EQ(list.GetEffectiveRights(ann, &applies, nullptr, nullptr), c.effective) << c.what;
  }
  AccessControlList null_list;
  // The denied mask starts at 1 so that the check for 0 proves the call wrote it.
  win::ACCESS_MASK allowed = 0, denied = 1;
  EXPECT_EQ(null_list.GetEffectiveRights(ann, nullptr, &allowed, &denied), kFileAll);
  EXPECT_EQ(denied, 0u);
  // A null list grants whatever the mapping calls full access, so changing the mapping alone
  // changes the answer from 0x1F01FF to 0xF003F.
  null_list.SetRightsMapping(RegistryAccessRights());
  EXPECT_EQ(null_list.GetEffectiveRights(ann, nullptr, nullptr, nullptr), 0xF003Fu);
}

// Uses no fixture, as the mappings are plain tables that need no machine. The same pairs are
// checked in both directions, so a generic right and its specific bits must convert into one
// another exactly.
TEST(AccessRightsMappingTest, GenericRightsMapBothWays) {
  struct Case {
    const AccessRightsMapping& mapping;
    win::ACCESS_MASK generic;
    win::ACCESS_MASK specific;
  };
  const Case cases[] = {
      {FileAccessRights(), win::GENERIC_ALL, 0x1F01FF},
      {FileAccessRights(), win::GENERIC_READ, 0x120089},
      {FileAccessRights(), win::GENERIC_EXECUTE, 0x1200A0},
      {RegistryAccessRights(), win::GENERIC_ALL, 0xF003F},
      {RegistryAccessRights(), win::GENERIC_WRITE, 0x20006},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.mapping.MapGeneric(c.generic), c.specific) << std::hex << c.generic;
    EXPECT_EQ(c.mapping.UnmapGeneric(c.specific), c.generic) << std::hex << c.specific;
  }
  // Generic bits are replaced and specific ones kept: 0x120089 with 0x2 added is 0x12008B.
  EXPECT_EQ(FileAccessRights().MapGeneric(win::GENERIC_READ | 0x2), 0x12008Bu);
  // Bit 0x1 is part of generic read, 0x120089, but the other bits are absent, so it stays as it
  // is.
  EXPECT_EQ(FileAccessRights().UnmapGeneric(0x1), 0x1u);  // nothing held whole
}

// The two states look alike when counted but mean opposite things: a null list builds to no ACL
// and restricts nobody, while an empty one builds to a real ACL with no entries and grants
// nothing.
TEST_F(SecurityDescriptorTest, NullAndEmptyListsBuildDifferently) {
  AccessControlList list;
  EXPECT_EQ(list.Build(), nullptr);  // no list at all: no restriction
  list.SetNull(false);
  const win::ACL* empty = list.Build();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->AceCount, 0);
  EXPECT_EQ(list.GetEffectiveRights(ByName("Ann"), nullptr, nullptr, nullptr), 0u);
}

TEST_F(SecurityDescriptorTest, FileSecurityRoundTripsOnARealFile) {
  WriteHostFile(c() / "Data" / "report.txt");
  SecurityDescriptor written;
  written.SetOwner(ByName("Ann"));
  written.SetGroup(LocalSystemSid());
  AccessControlList dacl;
  dacl.Append(Entry(kDeny, 0x2, GuestAccountSid()));
  dacl.Append(Entry(kAllow, kFileAll, ByName("Ann"), win::OBJECT_INHERIT_ACE));
  dacl.Append(Entry(kAllow, win::GENERIC_READ, EveryoneSid()));
  written.SetDacl(dacl);
  // Stored as a control flag of the descriptor, apart from the entries, so it needs its own check
  // after reading.
  written.SetDaclProtected(true);
  // Owner, group and list are written and read by these flags; a part left out here would not come
  // back for the checks below.
  constexpr win::DWORD kParts = win::OWNER_SECURITY_INFORMATION | win::GROUP_SECURITY_INFORMATION |
                                win::DACL_SECURITY_INFORMATION;
  FileSecurity file("C:\\Data\\report.txt", kParts);
  ASSERT_TRUE(file.Write(written)) << file.GetLastError();
  EXPECT_EQ(file.GetLastError(), 0u);

  SecurityDescriptor read;
  // A separate object and a differently cased path show that the data comes from the file and that
  // names are matched without regard to case.
  ASSERT_TRUE(FileSecurity("c:\\data\\REPORT.TXT", kParts).Read(read));
  EXPECT_EQ(read.GetOwner(), ByName("Ann"));
  EXPECT_EQ(read.GetGroup(), LocalSystemSid());
  EXPECT_TRUE(read.IsDaclProtected());
  ASSERT_EQ(read.GetDacl().Count(), 3);
  const AccessControlEntry* entry = read.GetDacl().GetFirst();
  // Order matters as much as content, since a deny counts only ahead of the allow it limits. The
  // masks must return as written: GENERIC_READ stays generic and is not turned into 0x120089.
  const struct {
    win::BYTE type;
    win::ACCESS_MASK mask;
    SecurityIdentifier who;
    win::BYTE inherit;
  } expected[] = {{kDeny, 0x2, GuestAccountSid(), 0},
                  {kAllow, kFileAll, ByName("Ann"), win::OBJECT_INHERIT_ACE},
                  {kAllow, win::GENERIC_READ, EveryoneSid(), 0}};
  for (const auto& e : expected) {
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetType(), e.type);
    EXPECT_EQ(entry->GetMask(), e.mask);
    EXPECT_EQ(entry->GetIdentifier(), e.who);
    EXPECT_EQ(entry->GetInheritFlags(), e.inherit);
    entry = entry->GetNext();
  }
  // The failure is reported twice over, by the false result and by the error kept in the object.
  FileSecurity missing("C:\\Data\\missing.txt", kParts);
  EXPECT_FALSE(missing.Read(read));
  EXPECT_EQ(missing.GetLastError(), win::ERROR_FILE_NOT_FOUND);
}

// The entries alone take 200 * 36 = 7200 bytes, more than the 4096 of the first attempt, so the
// read succeeds only through the second attempt with the size asked for. Each SID has five
// sub-authorities and takes 8 + 5 * 4 = 28 bytes; the entry header and mask add 8.
TEST_F(SecurityDescriptorTest, DescriptorsLargerThanTheFirstBufferAreReadWhole) {
  WriteHostFile(c() / "big.txt");
  AccessControlList dacl;
  for (int i = 0; i < 200; ++i)  // 200 entries of 36 bytes
    dacl.Append(Entry(kAllow, 0x1,
                      SecurityIdentifier::Parse("S-1-5-21-7-7-7-" + std::to_string(2000 + i))));
  SecurityDescriptor written;
  written.SetDacl(dacl);
  ASSERT_TRUE(FileSecurity("C:\\big.txt", win::DACL_SECURITY_INFORMATION).Write(written));
  SecurityDescriptor read;
  FileSecurity file("C:\\big.txt", win::DACL_SECURITY_INFORMATION);
  ASSERT_TRUE(file.Read(read));
  EXPECT_EQ(read.GetDacl().Count(), 200);
}

// The deny for the logged-on user precedes the allow for Everyone, so it wins for the bits in 0x6.
// Generic write needs those bits and is refused as a whole; generic read, 0x120089, shares none of
// them and is still granted.
TEST_F(SecurityDescriptorTest, DeniedUserCannotOpenTheFileForWriting) {
  WriteHostFile(c() / "locked.txt");
  SecurityDescriptor written;
  AccessControlList dacl;
  dacl.Append(Entry(kDeny, 0x6, TokenUserSid()));  // write and append data
  dacl.Append(Entry(kAllow, win::GENERIC_ALL, EveryoneSid()));
  written.SetDacl(dacl);
  ASSERT_TRUE(FileSecurity("C:\\locked.txt", win::DACL_SECURITY_INFORMATION).Write(written));
  win::HANDLE file = win::CreateFile("C:\\locked.txt", win::GENERIC_WRITE, 0, nullptr,
                                     win::OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(file, win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  file = win::CreateFile("C:\\locked.txt", win::GENERIC_READ, 0, nullptr, win::OPEN_EXISTING, 0,
                         nullptr);
  ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
  win::CloseHandle(file);
}

TEST_F(SecurityDescriptorTest, OwnershipIsTakenWithPrivilegesThatAreThenPutBack) {
  WriteHostFile(c() / "owned.txt");
  // The object is set up for the access list alone, so SetOwner has to switch to the owner part
  // for its write and restore this value afterwards.
  FileSecurity file("C:\\owned.txt", win::DACL_SECURITY_INFORMATION);
  ASSERT_TRUE(file.SetOwner(GuestAccountSid())) << file.GetLastError();
  EXPECT_EQ(file.GetInformation(), win::DACL_SECURITY_INFORMATION);
  EXPECT_FALSE(win::IsPrivilegeEnabled(win::SE_RESTORE_NAME));
  EXPECT_FALSE(win::IsPrivilegeEnabled(win::SE_TAKE_OWNERSHIP_NAME));
  SecurityDescriptor read;
  ASSERT_TRUE(FileSecurity("C:\\owned.txt", win::OWNER_SECURITY_INFORMATION).Read(read));
  EXPECT_EQ(read.GetOwner(), GuestAccountSid());

  // A user without the privileges may not give the file to another account.
  MakeMachine("Bob");
  // The logged-on user starts as an administrator; leaving the group is what takes the privileges
  // away.
  ASSERT_EQ(win::DeleteGroupMember("Administrators", "Bob", false), 0u);
  WriteHostFile(c() / "owned.txt");
  FileSecurity bobs("C:\\owned.txt", win::OWNER_SECURITY_INFORMATION);
  EXPECT_FALSE(bobs.SetOwner(GuestAccountSid()));
  EXPECT_EQ(bobs.GetLastError(), win::ERROR_INVALID_OWNER);
}

// The deny for Everyone comes first and takes KEY_SET_VALUE; the allow for Administrators then
// supplies the remaining bits of 0xF003F to the logged-on administrator. The key must be created
// before the list is written to it.
TEST_F(SecurityDescriptorTest, RegistryKeySecurityRoundTripsAndGuardsTheKey) {
  RegistryKey key("HKEY_LOCAL_MACHINE\\Software\\Guarded");
  ASSERT_TRUE(key.Create());
  SecurityDescriptor written;
  written.SetRightsMapping(RegistryAccessRights());
  AccessControlList dacl;
  dacl.SetRightsMapping(RegistryAccessRights());
  dacl.Append(Entry(kDeny, win::KEY_SET_VALUE, EveryoneSid()));
  dacl.Append(Entry(kAllow, win::GENERIC_READ, EveryoneSid()));
  dacl.Append(Entry(kAllow, win::GENERIC_ALL, AdministratorsGroupSid()));
  written.SetDacl(dacl);
  RegistryKeySecurity security(key, win::DACL_SECURITY_INFORMATION);
  ASSERT_TRUE(security.Write(written)) << security.GetLastError();

  SecurityDescriptor read;
  read.SetRightsMapping(RegistryAccessRights());  // kept when the descriptor is read
  ASSERT_TRUE(security.Read(read)) << security.GetLastError();
  EXPECT_EQ(read.GetDacl().Count(), 3);
  EXPECT_EQ(read.GetDacl().GetEffectiveRights(TokenUserSid(), nullptr, nullptr, nullptr),
            0xF003Fu & ~win::KEY_SET_VALUE);
  win::HKEY opened = nullptr;
  // The registry call returns its error directly instead of through GetLastError, hence the cast
  // of the expected code to LONG.
  EXPECT_EQ(win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, "Software\\Guarded", 0, win::KEY_SET_VALUE,
                              &opened),
            static_cast<win::LONG>(win::ERROR_ACCESS_DENIED));

  RegistryKeySecurity missing(RegistryKey("HKEY_LOCAL_MACHINE\\Software\\Missing"),
                              win::DACL_SECURITY_INFORMATION);
  EXPECT_FALSE(missing.Read(read));
  EXPECT_EQ(missing.GetLastError(), win::ERROR_FILE_NOT_FOUND);
}

}  // namespace
