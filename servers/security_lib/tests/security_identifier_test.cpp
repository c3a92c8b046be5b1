/*
 * Checks how identifiers are parsed, named, classified and tested for membership, and how accounts
 * are created and deleted, against a fresh simulated machine per test. The helpers add accounts
 * and members through the platform calls, so the library under test has to discover them by
 * itself. Names and group lists pass through the process-wide identifier cache, which makes the
 * order of steps matter: accounts and memberships are set up before they are first asked for, and
 * the cache is refreshed where a new lookup is wanted. Domain tests must join the domain before
 * adding accounts to it.
 */
#include "servers/security_lib/security_identifier.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "platform/win/account_store.h"
#include "platform/win/error.h"
#include "platform/win/net_accounts.h"
#include "platform/win/registry.h"
#include "platform/win/sid.h"
#include "servers/security_lib/account_server.h"
#include "servers/security_lib/tests/account_machine.h"
#include "servers/security_lib/user_accounts.h"
#include "servers/security_lib/well_known_identifiers.h"

namespace {

constexpr char kLongDomain[] = "NORTHWIND-TRADERS-EUROPE";  // longer than 15 characters

using SecurityIdentifierTest = AccountMachineTest;

// Read from the current machine on every call, so the result changes when the process moves to
// another machine; keep a copy where the earlier value is needed.
std::string MachineSid() {
  return win::SidToText(win::MachineAccountSid()->data());
}

// The name may carry its domain, as in WINPC\Bob, with the domain argument left empty. A failed
// lookup gives an invalid identifier, which several tests rely on.
SecurityIdentifier ByName(const std::string& name, const std::string& domain = "") {
  SecurityIdentifier identifier;
  identifier.LookupByName(name, domain);
  return identifier;
}

// The last argument false creates the account on the machine itself; the domain tests pass true. A
// failed ASSERT here leaves this helper, not the calling test.
void AddLocalUser(const char* name) {
  ASSERT_EQ(win::AddUser({name, "", "", win::UF_NORMAL_ACCOUNT, false}, false), 0u);
}

// Level 3 identifies the member by its name, with a domain where needed, and not by a SID. The
// cast is there because the structure's field is a pointer to non-const characters.
void AddToLocalGroup(const char* group, const char* member) {
  win::LOCALGROUP_MEMBERS_INFO_3 info{const_cast<char*>(member)};
  ASSERT_EQ(win::NetLocalGroupAddMembers(nullptr, group, 3, reinterpret_cast<win::BYTE*>(&info), 1),
            win::NERR_Success);
}

// Covers the limits of the text form: fifteen sub-authorities are accepted and sixteen refused,
// none at all is refused, and 4294967296 is one more than 32 bits can hold. A bad tail is merely
// dropped once a sub-authority has been read, while a bad prefix or revision spoils the whole
// text.
TEST_F(SecurityIdentifierTest, TextFormsRoundTripUpToFifteenSubAuthorities) {
  struct Case {
    std::string text;
    std::string expected;  // empty: the text gives an invalid identifier
  };
  const Case cases[] = {
      {"S-1-5-32-544", "S-1-5-32-544"},
      {"s-1-5-32-544", "S-1-5-32-544"},
      {"S-1-5-21-1-2-3-4-5-6-7-8-9", "S-1-5-21-1-2-3-4-5-6-7-8-9"},  // ten, all kept
      {"S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15", "S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15"},
      {"S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16", ""},  // past the maximum
      {"S-1-5-32-544-x", "S-1-5-32-544"},                    // reading stops at a non-number
      {"S-1-5", ""},
      {"X-1-5-18", ""},
      {"S-1-5-4294967296", ""},
      {"S-x-5-18", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SecurityIdentifier parsed = SecurityIdentifier::Parse(c.text);
    EXPECT_EQ(parsed.IsValid(), !c.expected.empty()) << c.text;
    // An invalid identifier has empty text, so the same expected string serves both checks.
    EXPECT_EQ(parsed.ToString(), c.expected) << c.text;
  }
  // Equal SIDs share one entry.
  EXPECT_EQ(SecurityIdentifier::Parse("s-1-5-32-544"), AdministratorsGroupSid());
  // A neighbouring identifier must not compare equal, which would happen if the entries were
  // matched loosely.
  EXPECT_NE(SecurityIdentifier::Parse("S-1-5-32-545"), AdministratorsGroupSid());
}

// The two accounts carry the machine's own SID with 500 or 501 appended, so their text is built at
// run time; the others are fixed. SYSTEM and INTERACTIVE count as groups. Built-in goes with the
// domains BUILTIN and NT AUTHORITY, so Everyone, which has no domain, is not built in.
TEST_F(SecurityIdentifierTest, WellKnownIdentifiersNameTheirAccounts) {
  struct Case {
    const SecurityIdentifier& identifier;
    std::string text;
    std::string name;
    std::string domain;
    AccountKind kind;
    bool built_in;
  };
  const Case cases[] = {
      {AdministratorAccountSid(), MachineSid() + "-500", "Administrator", "WINPC",
       AccountKind::kAccount, false},
      {GuestAccountSid(), MachineSid() + "-501", "Guest", "WINPC", AccountKind::kAccount, false},
      {AdministratorsGroupSid(), "S-1-5-32-544", "Administrators", "BUILTIN", AccountKind::kGroup,
       true},
      {LocalSystemSid(), "S-1-5-18", "SYSTEM", "NT AUTHORITY", AccountKind::kGroup, true},
      {InteractiveSid(), "S-1-5-4", "INTERACTIVE", "NT AUTHORITY", AccountKind::kGroup, true},
      {EveryoneSid(), "S-1-1-0", "Everyone", "", AccountKind::kUniversalGroup, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.identifier.ToString(), c.text);
    EXPECT_EQ(c.identifier.GetName(), c.name) << c.text;
    EXPECT_EQ(c.identifier.GetDomain(), c.domain) << c.text;
    EXPECT_EQ(c.identifier.GetKind(), c.kind) << c.text;
    EXPECT_TRUE(c.identifier.IsResolvable()) << c.text;
    EXPECT_EQ(c.identifier.IsBuiltIn(), c.built_in) << c.text;
  }
  // Ties the token to the account store: the logged-on user found by name must be the very entry
  // the token gives.
  EXPECT_EQ(TokenUserSid(), ByName("Ann"));
  EXPECT_EQ(TokenOwnerSid(), ByName("Ann"));
}

// An account that no longer resolves has no domain to compare, so the machine's SID as a prefix
// must be enough. 4242 is such a case: local, though its kind is unresolvable.
TEST_F(SecurityIdentifierTest, LocalAccountsAreKnownByDomainOrByPrefix) {
  struct Case {
    std::string text;
    bool local;
  };
  const Case cases[] = {
      {MachineSid() + "-1000", true},  // Ann, resolvable
      {MachineSid() + "-4242", true},  // no such account, but of this machine
      {"S-1-5-21-9-9-9-1000", false},  // another machine's
      {"S-1-5-32-544", false},         // BUILTIN
  };
  for (const auto& c : cases)
    EXPECT_EQ(SecurityIdentifier::Parse(c.text).IsLocal(), c.local) << c.text;
  EXPECT_EQ(SecurityIdentifier::Parse(MachineSid() + "-4242").GetKind(),
            AccountKind::kUnresolvable);
}

TEST_F(SecurityIdentifierTest, NamesAreLookedUpOnceThroughTheCache) {
  AddLocalUser("Bob");
  SecurityIdentifier bob = ByName("Bob");
  ASSERT_TRUE(bob.IsValid());
  // Ann holds 1000, so the next account made on the machine gets 1001.
  EXPECT_EQ(bob.ToString(), MachineSid() + "-1001");
  EXPECT_EQ(ByName("WINPC\\Bob"), bob);
  // Removed behind the cache's back: the same name and domain are still answered from the
  // cache; another spelling, or no domain, asks the system, which no longer knows the account.
  ASSERT_EQ(win::NetUserDel(nullptr, "Bob"), win::NERR_Success);
  EXPECT_EQ(ByName("Bob", "WINPC"), bob);
  EXPECT_EQ(ByName("WINPC\\Bob"), bob);
  EXPECT_FALSE(ByName("bob", "WINPC").IsValid());
  EXPECT_FALSE(ByName("Bob").IsValid());
  EXPECT_FALSE(ByName("Nobody").IsValid());
}

// A process that moves to another machine (as a test program does) names that machine's accounts,
// even where both machines give the same identifier to different users.
TEST_F(SecurityIdentifierTest, EachMachineNamesItsOwnAccounts) {
  // Saved now because MachineSid answers for the current machine, which changes below.
  const std::string first_sid = MachineSid();
  const std::string logged_on = first_sid + "-1000";
  EXPECT_EQ(SecurityIdentifier::Parse(logged_on).GetName(), "Ann");
  const std::filesystem::path first = machine::CurrentRoot();
  const std::filesystem::path other = std::filesystem::temp_directory_path() /
                                      ("vrnl_security_other_" + std::to_string(::getpid())) / "m";
  machine::MachineTraits traits;
  traits.computer = "WINPC";
  traits.user = "Bob";
  std::filesystem::create_directories(other.parent_path());
  machine::CreateMachine(other, traits);
  // Has to come before the registry writes, which go to the current machine; otherwise they would
  // alter the first one.
  machine::SetCurrentRoot(other);
  // A copy of the first machine's disk: the same machine SID.
  for (const auto& [key_path, name, text] :
       {std::tuple<std::string, const char*, std::string>{"SAM", "MachineSid", first_sid},
        {"SAM\\Users\\Bob", "Sid", logged_on}}) {
    win::HKEY key = nullptr;
    ASSERT_EQ(
        win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, key_path.c_str(), 0, win::KEY_ALL_ACCESS, &key),
        0);
    // The length includes the terminating zero, as REG_SZ data is stored with it.
    win::RegSetValueEx(key, name, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(text.c_str()),
                       static_cast<win::DWORD>(text.size() + 1));
    win::RegCloseKey(key);
  }
  EXPECT_EQ(MachineSid(), first_sid);
  // The SID text is the same as before, so the same cache entry is found. Its name must have been
  // dropped by the move alone, as no refresh is called here; otherwise the answer would still be
  // Ann.
  EXPECT_EQ(SecurityIdentifier::Parse(logged_on).GetName(), "Bob");
  // Going back must forget Bob in the same way, and it leaves the fixture's own machine current
  // before the other one is removed.
  machine::SetCurrentRoot(first);
  EXPECT_EQ(SecurityIdentifier::Parse(logged_on).GetName(), "Ann");
  // The fixture removes just its own folder at the end of the test, so this one is removed here.
  std::filesystem::remove_all(other.parent_path());
}

// Domain names longer than 15 characters must come back whole, both when the account is found by
// name and when it is found by SID, since the two lookups fill in the domain separately.
TEST_F(SecurityIdentifierTest, AccountsOfLongNamedDomainsResolve) {
  ASSERT_EQ(win::JoinDomain(kLongDomain, "DC1"), 0u);
  ASSERT_EQ(win::AddUser({"carol", "", "", win::UF_NORMAL_ACCOUNT, false}, true), 0u);
  SecurityIdentifier carol = ByName("carol", kLongDomain);
  ASSERT_TRUE(carol.IsValid());
  EXPECT_EQ(carol.GetDomain(), kLongDomain);
  // The same SID known only by its text is named by a lookup of its own.
  RefreshSidCache();
  SecurityIdentifier by_sid = SecurityIdentifier::Parse(carol.ToString());
  EXPECT_EQ(by_sid.GetName(), "carol");
  EXPECT_EQ(by_sid.GetDomain(), kLongDomain);
  EXPECT_EQ(by_sid.GetKind(), AccountKind::kAccount);
  EXPECT_EQ(GetDomainController(kLongDomain), "\\\\DC1");
}

// Membership can be worked out from two sides: from the groups the identifier belongs to, or from
// the members the group lists. The sides can differ: INTERACTIVE is listed as a member of Users,
// yet its own groups do not show it. Carol reaches Power Users in two steps, through the domain
// group Staff.
TEST_F(SecurityIdentifierTest, MembershipThroughOwnGroupsOrThroughMembers) {
  AddLocalUser("Bob");
  ASSERT_EQ(win::JoinDomain(kLongDomain, "DC1"), 0u);
  ASSERT_EQ(win::AddUser({"carol", "", "", win::UF_NORMAL_ACCOUNT, false}, true), 0u);
  ASSERT_EQ(win::AddGroup("Staff", "", true), 0u);
  ASSERT_EQ(win::AddGroupMember("Staff", std::string(kLongDomain) + "\\carol", true), 0u);
  AddToLocalGroup("Power Users", (std::string(kLongDomain) + "\\Staff").c_str());
  AddToLocalGroup("Users", "NT AUTHORITY\\INTERACTIVE");

  // Looked up after the memberships are in place, because groups and members once read stay in the
  // cache and later additions would go unseen.
  SecurityIdentifier users = ByName("Users");
  SecurityIdentifier power_users = ByName("Power Users");
  struct Case {
    const char* what;
    SecurityIdentifier identifier;
    SecurityIdentifier group;
    bool through_members;
    bool member;
  };
  const Case cases[] = {
      {"Ann in Administrators", ByName("Ann"), AdministratorsGroupSid(), false, true},
      {"Ann in Administrators, by its members", ByName("Ann"), AdministratorsGroupSid(), true,
       true},
      {"Bob in Administrators", ByName("Bob"), AdministratorsGroupSid(), false, false},
      {"Bob in Everyone", ByName("Bob"), EveryoneSid(), false, true},
      {"a group in itself", users, users, false, true},
      {"INTERACTIVE in Users by its members", InteractiveSid(), users, true, true},
      {"INTERACTIVE in Users by its own groups", InteractiveSid(), users, false, false},
      {"carol in Power Users through Staff", ByName("carol", kLongDomain), power_users, false,
       true},
      {"Ann in Bob", ByName("Ann"), ByName("Bob"), true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.identifier.IsMemberOf(c.group, c.through_members), c.member) << c.what;
}

TEST_F(SecurityIdentifierTest, CreatedAccountResolvesAndIsGoneAfterDeletion) {
  // The empty server and domain mean this machine, as the resulting domain WINPC confirms.
  SecurityIdentifier dave = CreateUserAccount("Dave", "", "", "pa55word", "Test account", true);
  ASSERT_TRUE(dave.IsValid());
  EXPECT_TRUE(dave.IsResolvable());
  EXPECT_EQ(dave.GetName(), "Dave");
  EXPECT_EQ(dave.GetDomain(), "WINPC");
  EXPECT_TRUE(dave.IsLocal());
  EXPECT_TRUE(dave.IsMemberOf(ByName("Users"), false));

  EXPECT_TRUE(DeleteUserAccount("Dave", "", ""));
  EXPECT_FALSE(ByName("Dave").IsValid());
  // The identifier held from before the deletion must notice it as well. This differs from
  // removing the account with NetUserDel, after which the cache goes on answering for it.
  EXPECT_FALSE(dave.IsResolvable());

  // Each failure must leave its own error for the caller: deleting twice finds no user, a slash is
  // not allowed in an account name, and an unknown domain has no controller.
  EXPECT_FALSE(DeleteUserAccount("Dave", "", ""));
  EXPECT_EQ(win::GetLastError(), win::NERR_UserNotFound);
  EXPECT_FALSE(CreateUserAccount("Bad/Name", "", "", "x", "", false).IsValid());
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_ACCOUNT_NAME);
  EXPECT_FALSE(CreateUserAccount("Erin", "", "ELSEWHERE", "x", "", false).IsValid());
  EXPECT_EQ(win::GetLastError(), win::NERR_DCNotFound);
}

// The account is created by naming its domain and deleted by naming the controller, with the
// domain left empty. Both routes must lead to the same account store, and the name must no longer
// resolve afterwards.
TEST_F(SecurityIdentifierTest, DomainAccountsAreCreatedOnTheController) {
  ASSERT_EQ(win::JoinDomain(kLongDomain, "DC1"), 0u);
  SecurityIdentifier frank = CreateUserAccount("frank", "", kLongDomain, "x", "", false);
  ASSERT_TRUE(frank.IsValid());
  EXPECT_EQ(frank.GetDomain(), kLongDomain);
  EXPECT_FALSE(frank.IsLocal());
  EXPECT_TRUE(DeleteUserAccount("frank", "DC1", ""));
  EXPECT_FALSE(ByName("frank", kLongDomain).IsValid());
}

// A server that is given wins over the domain and gets leading backslashes if it has none.
// Otherwise the domain decides: the machine's own name, in any case, gives WINPC without
// backslashes, a joined domain gives its controller, and an unknown one fails and leaves the
// server empty.
TEST_F(SecurityIdentifierTest, AccountServerIsResolvedFromTheDomain) {
  ASSERT_EQ(win::JoinDomain("CONTOSO", "DC1"), 0u);
  struct Case {
    std::string server;
    std::string domain;
    bool resolved;
    std::string expected;
  };
  const Case cases[] = {
      {"", "", true, ""},
      {"", "winpc", true, "WINPC"},
      {"", "CONTOSO", true, "\\\\DC1"},
      {"", "ELSEWHERE", false, ""},
      {"SERVER", "", true, "\\\\SERVER"},
      {"\\\\SERVER", "CONTOSO", true, "\\\\SERVER"},
  };
  for (const auto& c : cases) {
    // The server is both input and result, so each case works on a copy.
    std::string server = c.server;
    EXPECT_EQ(ResolveAccountServer(server, c.domain), c.resolved) << c.domain;
    EXPECT_EQ(server, c.expected) << c.server << " " << c.domain;
  }
  EXPECT_EQ(JoinAccountName("CONTOSO", "carol"), "CONTOSO\\carol");
  // With no domain the separator is left out too, giving a plain name instead of one that starts
  // with a backslash.
  EXPECT_EQ(JoinAccountName("", "carol"), "carol");
}

}  // namespace
