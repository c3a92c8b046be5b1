#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/account_store.h"
#include "platform/win/error.h"
#include "platform/win/net_accounts.h"
#include "platform/win/sid.h"
#include "platform/win/tests/test_machine.h"

namespace win {
namespace {

machine::MachineTraits Xp() {
  machine::MachineTraits traits;
  traits.computer = "WINPC";
  traits.user = "Ann";
  return traits;
}

std::string MachineSid() {
  return SidToText(MachineAccountSid()->data());
}

struct Lookup {
  std::string sid;
  std::string domain;
  SID_NAME_USE use = SidTypeInvalid;
};

std::optional<Lookup> LookUp(const std::string& name) {
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD sid_size = sizeof(sid);
  char domain[80];
  DWORD domain_size = sizeof(domain);
  SID_NAME_USE use{};
  if (!LookupAccountName(nullptr, name.c_str(), sid, &sid_size, domain, &domain_size, &use))
    return std::nullopt;
  return Lookup{SidToText(sid), domain, use};
}

std::vector<std::string> Names(BYTE* buffer, DWORD count) {
  std::vector<std::string> names;
  for (DWORD i = 0; i < count; ++i)
    names.emplace_back(reinterpret_cast<char**>(buffer)[i]);
  NetApiBufferFree(buffer);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> LocalGroups(const char* user, DWORD flags = LG_INCLUDE_INDIRECT) {
  BYTE* buffer = nullptr;
  DWORD read = 0, total = 0;
  EXPECT_EQ(
      NetUserGetLocalGroups(nullptr, user, 0, flags, &buffer, MAX_PREFERRED_LENGTH, &read, &total),
      NERR_Success);
  return Names(buffer, read);
}

NET_API_STATUS AddLocalUser(const char* name) {
  USER_INFO_3 info{};
  info.usri3_name = const_cast<char*>(name);
  info.usri3_password = const_cast<char*>("secret");
  info.usri3_priv = USER_PRIV_USER;
  info.usri3_flags = UF_SCRIPT | UF_NORMAL_ACCOUNT;
  return NetUserAdd(nullptr, 3, reinterpret_cast<BYTE*>(&info), nullptr);
}

TEST(SidTest, TextFormsRoundTripAndBadOnesAreRefused) {
  struct Case {
    const char* text;
    const char* expected;  // null: refused
  };
  const Case cases[] = {
      {"S-1-5-32-544", "S-1-5-32-544"},
      {"s-1-1-0", "S-1-1-0"},
      {"S-1-5-21-1-2-3-4-5-6-7-8-9-10-11-12", "S-1-5-21-1-2-3-4-5-6-7-8-9-10-11-12"},
      {"S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16", nullptr},  // 16 sub-authorities
      {"S-1-5", nullptr},
      {"X-1-5-18", nullptr},
      {"S-1-5-4294967296", nullptr},
      {"S-1-5-18-", nullptr},
      {"S-2-5-18", nullptr},
  };
  for (const auto& c : cases) {
    auto bytes = SidFromText(c.text);
    if (!c.expected) {
      EXPECT_FALSE(bytes) << c.text;
      continue;
    }
    ASSERT_TRUE(bytes) << c.text;
    EXPECT_EQ(SidToText(bytes->data()), c.expected);
    EXPECT_EQ(GetLengthSid(bytes->data()), bytes->size());
  }
}

TEST(SidTest, AllocatedSidsCompareAndCopy) {
  PSID admins = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                       DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins));
  auto parsed = SidFromText("S-1-5-32-544");
  EXPECT_TRUE(EqualSid(admins, parsed->data()));
  EXPECT_EQ(*GetSidSubAuthorityCount(admins), 2);
  EXPECT_EQ(*GetSidSubAuthority(admins, 1), 544u);
  BYTE copy[SECURITY_MAX_SID_SIZE];
  EXPECT_FALSE(CopySid(8, copy, admins));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_TRUE(CopySid(sizeof(copy), copy, admins));
  *GetSidSubAuthority(copy, 1) = 545;
  EXPECT_FALSE(EqualSid(admins, copy));
  FreeSid(admins);
}

TEST(AccountsTest, NamesAndSidsOfTheMachineResolveBothWays) {
  testing::TestMachine machine(Xp());
  const std::string local = MachineSid();
  struct Case {
    const char* name;
    std::string sid;
    const char* domain;
    SID_NAME_USE use;
  };
  const Case cases[] = {
      {"Ann", local + "-1000", "WINPC", SidTypeUser},
      {"winpc\\ann", local + "-1000", "WINPC", SidTypeUser},
      {"Administrator", local + "-500", "WINPC", SidTypeUser},
      {"Administrators", "S-1-5-32-544", "BUILTIN", SidTypeAlias},
      {"BUILTIN\\Users", "S-1-5-32-545", "BUILTIN", SidTypeAlias},
      {"Everyone", "S-1-1-0", "", SidTypeWellKnownGroup},
      {"NT AUTHORITY\\SYSTEM", "S-1-5-18", "NT AUTHORITY", SidTypeWellKnownGroup},
      {"WINPC", local, "WINPC", SidTypeDomain},
  };
  for (const auto& c : cases) {
    auto found = LookUp(c.name);
    ASSERT_TRUE(found) << c.name;
    EXPECT_EQ(found->sid, c.sid) << c.name;
    EXPECT_EQ(found->domain, c.domain) << c.name;
    EXPECT_EQ(found->use, c.use) << c.name;

    auto sid = SidFromText(c.sid);
    char name[64], domain[64];
    DWORD name_size = sizeof(name), domain_size = sizeof(domain);
    SID_NAME_USE use{};
    ASSERT_TRUE(
        LookupAccountSid(nullptr, sid->data(), name, &name_size, domain, &domain_size, &use))
        << c.name;
    EXPECT_EQ(std::string(domain), c.domain);
    EXPECT_EQ(use, c.use);
  }
  for (const char* unknown : {"Nobody", "OTHERPC\\Ann", "BUILTIN\\Ann"}) {
    EXPECT_FALSE(LookUp(unknown)) << unknown;
    EXPECT_EQ(GetLastError(), ERROR_NONE_MAPPED);
  }
}

TEST(AccountsTest, LookupsTellTheSizesTheyNeed) {
  testing::TestMachine machine(Xp());
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD sid_size = 4;
  char domain[4];
  DWORD domain_size = sizeof(domain);
  SID_NAME_USE use{};
  EXPECT_FALSE(LookupAccountName(nullptr, "Ann", sid, &sid_size, domain, &domain_size, &use));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(sid_size, 28u);
  EXPECT_EQ(domain_size, 6u);  // "WINPC" and its NUL

  auto ann = SidFromText(MachineSid() + "-1000");
  char name[2];
  DWORD name_size = sizeof(name);
  domain_size = sizeof(domain);
  EXPECT_FALSE(
      LookupAccountSid(nullptr, ann->data(), name, &name_size, domain, &domain_size, &use));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(name_size, 4u);
  EXPECT_EQ(domain_size, 6u);
}

TEST(AccountsTest, UsersAreAddedToUsersAndLeaveEveryGroupWhenDeleted) {
  testing::TestMachine machine(Xp());
  ASSERT_EQ(AddLocalUser("Bob"), NERR_Success);
  EXPECT_EQ(AddLocalUser("bob"), NERR_UserExists);
  EXPECT_EQ(AddLocalUser("Bad/Name"), ERROR_INVALID_ACCOUNT_NAME);
  auto bob = LookUp("Bob");
  ASSERT_TRUE(bob);
  EXPECT_EQ(bob->sid, MachineSid() + "-1001");  // the next RID after Ann's
  EXPECT_EQ(LocalGroups("Bob"), std::vector<std::string>{"Users"});

  LOCALGROUP_MEMBERS_INFO_3 member{const_cast<char*>("WINPC\\Bob")};
  ASSERT_EQ(
      NetLocalGroupAddMembers(nullptr, "Administrators", 3, reinterpret_cast<BYTE*>(&member), 1),
      NERR_Success);
  EXPECT_EQ(
      NetLocalGroupAddMembers(nullptr, "Administrators", 3, reinterpret_cast<BYTE*>(&member), 1),
      ERROR_MEMBER_IN_ALIAS);
  EXPECT_EQ(LocalGroups("Bob"), (std::vector<std::string>{"Administrators", "Users"}));

  BYTE* buffer = nullptr;
  DWORD read = 0, total = 0;
  ASSERT_EQ(NetLocalGroupGetMembers(nullptr, "Administrators", 3, &buffer, MAX_PREFERRED_LENGTH,
                                    &read, &total, nullptr),
            NERR_Success);
  EXPECT_EQ(Names(buffer, read),
            (std::vector<std::string>{"WINPC\\Administrator", "WINPC\\Ann", "WINPC\\Bob"}));

  EXPECT_EQ(NetUserDel(nullptr, "Bob"), NERR_Success);
  EXPECT_FALSE(LookUp("Bob"));
  // A RID is never given again: the deleted Bob's SID may still be in profile entries and ACLs.
  ASSERT_EQ(AddLocalUser("Cy"), NERR_Success);
  EXPECT_EQ(LookUp("Cy")->sid, MachineSid() + "-1002");
  ASSERT_EQ(NetUserDel(nullptr, "Cy"), NERR_Success);
  ASSERT_EQ(AddGroup("Staff", "", false), ERROR_SUCCESS);
  EXPECT_EQ(LookUp("Staff")->sid, MachineSid() + "-1003");
  EXPECT_EQ(NetUserDel(nullptr, "Bob"), NERR_UserNotFound);
  EXPECT_EQ(NetUserDel(nullptr, "Administrator"), ERROR_SPECIAL_ACCOUNT);
  ASSERT_EQ(NetLocalGroupGetMembers(nullptr, "Administrators", 0, &buffer, MAX_PREFERRED_LENGTH,
                                    &read, &total, nullptr),
            NERR_Success);
  EXPECT_EQ(read, 2u);
  NetApiBufferFree(buffer);
}

TEST(AccountsTest, DomainAccountsReachLocalGroupsThroughGlobalGroups) {
  testing::TestMachine machine(Xp());
  ASSERT_EQ(JoinDomain("NORTHWIND-TRADERS-EUROPE", "DC1"), ERROR_SUCCESS);
  BYTE* buffer = nullptr;
  ASSERT_EQ(NetGetDCName(nullptr, nullptr, &buffer), NERR_Success);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), "\\\\DC1");
  NetApiBufferFree(buffer);
  EXPECT_EQ(NetGetDCName(nullptr, "ELSEWHERE", &buffer), NERR_DCNotFound);

  USER_INFO_1 info{};
  info.usri1_name = const_cast<char*>("carol");
  ASSERT_EQ(NetUserAdd("\\\\DC1", 1, reinterpret_cast<BYTE*>(&info), nullptr), NERR_Success);
  EXPECT_EQ(NetUserAdd("\\\\OTHER", 1, reinterpret_cast<BYTE*>(&info), nullptr),
            NERR_InvalidComputer);
  auto carol = LookUp("NORTHWIND-TRADERS-EUROPE\\carol");
  ASSERT_TRUE(carol);
  EXPECT_EQ(carol->domain, "NORTHWIND-TRADERS-EUROPE");
  EXPECT_EQ(carol->use, SidTypeUser);

  ASSERT_EQ(AddGroup("Staff", "", true), ERROR_SUCCESS);
  ASSERT_EQ(NetGroupAddUser("\\\\DC1", "Staff", "carol"), NERR_Success);
  EXPECT_EQ(NetGroupAddUser("\\\\DC1", "Staff", "carol"), NERR_UserInGroup);
  DWORD read = 0, total = 0;
  ASSERT_EQ(NetUserGetGroups("\\\\DC1", "carol", 0, &buffer, MAX_PREFERRED_LENGTH, &read, &total),
            NERR_Success);
  EXPECT_EQ(Names(buffer, read), (std::vector<std::string>{"Domain Users", "Staff"}));

  // Staff is one of the machine's Power Users: carol is too, but only counted indirectly.
  LOCALGROUP_MEMBERS_INFO_3 staff{const_cast<char*>("NORTHWIND-TRADERS-EUROPE\\Staff")};
  ASSERT_EQ(NetLocalGroupAddMembers(nullptr, "Power Users", 3, reinterpret_cast<BYTE*>(&staff), 1),
            NERR_Success);
  EXPECT_EQ(LocalGroups("NORTHWIND-TRADERS-EUROPE\\carol"),
            std::vector<std::string>{"Power Users"});
  EXPECT_TRUE(LocalGroups("NORTHWIND-TRADERS-EUROPE\\carol", 0).empty());

  ASSERT_EQ(NetGroupDelUser("\\\\DC1", "Staff", "carol"), NERR_Success);
  EXPECT_TRUE(LocalGroups("NORTHWIND-TRADERS-EUROPE\\carol").empty());
}

TEST(AccountsTest, MachineDomainComesFromUserModals) {
  testing::TestMachine machine(Xp());
  BYTE* buffer = nullptr;
  ASSERT_EQ(NetUserModalsGet(nullptr, 2, &buffer), NERR_Success);
  auto* modals = reinterpret_cast<USER_MODALS_INFO_2*>(buffer);
  EXPECT_EQ(std::string(modals->usrmod2_domain_name), "WINPC");
  EXPECT_EQ(SidToText(modals->usrmod2_domain_id), MachineSid());
  NetApiBufferFree(buffer);
  EXPECT_EQ(NetUserModalsGet(nullptr, 1, &buffer), ERROR_INVALID_LEVEL);
}

TEST(AccountsTest, MachinesWithoutAccountsAnswerNothing) {
  machine::MachineTraits traits = Xp();
  traits.os = machine::OsVersion::kWin98;
  testing::TestMachine machine(traits);
  EXPECT_FALSE(LookUp("Ann"));
  EXPECT_EQ(AddLocalUser("Bob"), ERROR_NOT_SUPPORTED);
}

}  // namespace
}  // namespace win
