// The security-identifier server, registered on a fresh XP machine (logged-on user "User") and
// created through COM as the engine creates it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"
#include "platform/win/account_store.h"
#include "platform/win/error.h"
#include "platform/win/net_accounts.h"
#include "servers/securityaccess/security_access_interfaces.h"
#include "servers/testing/server_machine_test.h"

namespace {

using win::ComPtr;
using win::UniqueBstr;

// The server's SID cache lives as long as the test program: every test uses names of its own.
class SecurityAccessTest : public server_testing::ServerMachineTest {
 protected:
  SecurityAccessTest() : ServerMachineTest("vrnl_secaccess_", "TalvoraSecurityAccess.so") {}

  // Builds an account with name and domain set but not yet resolved, so a test that needs a SID
  // calls Resolve itself. A failed creation is recorded as a test failure and gives an empty
  // pointer.
  static ComPtr<ISecurityIdentifierCOM> Make(const std::string& name, const std::string& domain) {
    ComPtr<ISecurityIdentifierCOM> account;
    EXPECT_EQ(win::CoCreateInstance(CLSID_SecurityIdentifierCOM, nullptr, win::CLSCTX_INPROC_SERVER,
                                    ISecurityIdentifierCOM::kIid,
                                    reinterpret_cast<void**>(account.ReleaseAndGetAddressOf())),
              win::S_OK);
    if (account) {
      account->put_Name(UniqueBstr(win::AnsiToBstr(name)).Get());
      account->put_Domain(UniqueBstr(win::AnsiToBstr(domain)).Get());
    }
    return account;
  }

  // Reads a text property through the getter passed as a member pointer, so one helper serves the
  // name, the domain and the SID. A text that cannot be converted comes back as "?", which keeps
  // it apart from an empty property.
  static std::string Text(ISecurityIdentifierCOM* account,
                          win::HRESULT (ISecurityIdentifierCOM::*get)(win::BSTR*)) {
    // Must start as null: the getters refuse an out pointer that already holds a string, as the
    // E_POINTER check on get_Name further down shows.
    win::BSTR text = nullptr;
    EXPECT_EQ((account->*get)(&text), win::S_OK);
    // Takes ownership of the returned string, which is freed only after the return value has been
    // converted from it.
    UniqueBstr held(text);
    return win::BstrToAnsi(text).value_or("?");
  }

  static win::LONG Error(ISecurityIdentifierCOM* account) {
    // Starts at a value that no test expects, so a getter that writes nothing is not mistaken for
    // the 0 of a success.
    win::LONG error = -1;
    account->get_LastError(&error);
    return error;
  }

  // Hands back the HRESULT unchecked because refusals are part of what is tested: S_FALSE means
  // the change was not made, and Error then gives the reason.
  static win::HRESULT Change(ISecurityIdentifierCOM* account,
                             bool add,
                             const std::string& group,
                             const std::string& domain) {
    UniqueBstr name(win::AnsiToBstr(group));
    UniqueBstr group_domain(win::AnsiToBstr(domain));
    return add ? account->AddToGroup(name.Get(), group_domain.Get())
               : account->RemoveFromGroup(name.Get(), group_domain.Get());
  }

  // "DOMAIN\name (type)" of every group the iterator of `account` lists.
  static std::vector<std::string> Groups(ISecurityIdentifierCOM* account) {
    std::vector<std::string> groups;
    ComPtr<win::IUnknown> unknown;
    EXPECT_EQ(account->GetIterator(unknown.ReleaseAndGetAddressOf()), win::S_OK);
    ComPtr<ISecurityIdentifierIterator> iterator;
    unknown->QueryInterface(ISecurityIdentifierIterator::kIid,
                            reinterpret_cast<void**>(iterator.ReleaseAndGetAddressOf()));
    win::LONG valid = 0;
    // IsValid answers twice, by return code and by flag. The loop runs on the return code, and the
    // check after it makes sure that the flag agrees at the end.
    while (iterator->IsValid(&valid) == win::S_OK) {
      ComPtr<win::IUnknown> object;
      EXPECT_EQ(iterator->GetObject(object.ReleaseAndGetAddressOf()), win::S_OK);
      ComPtr<ISecurityIdentifierCOM> group;
      object->QueryInterface(ISecurityIdentifierCOM::kIid,
                             reinterpret_cast<void**>(group.ReleaseAndGetAddressOf()));
      win::LONG type = 0;
      group->GetAccountType(&type);
      groups.push_back(Text(group.Get(), &ISecurityIdentifierCOM::get_Domain) + "\\" +
                       Text(group.Get(), &ISecurityIdentifierCOM::get_Name) + " (" +
                       std::to_string(type) + ")");
      EXPECT_EQ(iterator->Increment(), win::S_OK);
    }
    EXPECT_EQ(valid, 0);
    // At the end both Increment and GetObject must give E_ABORT. These checks run for each list
    // that is read, so an empty one is covered too.
    EXPECT_EQ(iterator->Increment(), win::E_ABORT);
    ComPtr<win::IUnknown> past_end;
    EXPECT_EQ(iterator->GetObject(past_end.ReleaseAndGetAddressOf()), win::E_ABORT);
    return groups;
  }

  // Joins the machine to CORP and creates the accounts there; the last argument of each call picks
  // the domain (true) or the machine (false). Carol joins Sales only, which leaves Engineers free
  // for the membership test. A failing ASSERT ends this helper alone, and the calling test goes
  // on.
  static void JoinWithDomainUser() {
    ASSERT_EQ(win::JoinDomain("CORP", "DC1"), 0u);
    ASSERT_EQ(win::AddUser({"carol", "", "", win::UF_NORMAL_ACCOUNT, false}, true), 0u);
    ASSERT_EQ(win::AddGroup("Sales", "", true), 0u);
    ASSERT_EQ(win::AddGroup("Engineers", "", true), 0u);
    ASSERT_EQ(win::AddGroupMember("Sales", "CORP\\carol", true), 0u);
  }
};

// The name with the suffix ".1" and the one without it must lead to the same class, and each class
// must then be creatable with its own interface.
TEST_F(SecurityAccessTest, ClassesAreCreatedByClassIdAndProgId) {
  struct Case {
    const char16_t* prog_id;
    win::CLSID clsid;
    win::IID iid;
  };
  const Case cases[] = {
      {u"TalvoraSecurityAccess.SecurityIdentifierCOM", CLSID_SecurityIdentifierCOM,
       ISecurityIdentifierCOM::kIid},
      {u"TalvoraSecurityAccess.SecurityIdentifierCOM.1", CLSID_SecurityIdentifierCOM,
       ISecurityIdentifierCOM::kIid},
      {u"TalvoraSecurityAccess.SecurityIdentifierIterator", CLSID_SecurityIdentifierIterator,
       ISecurityIdentifierIterator::kIid},
      {u"TalvoraSecurityAccess.SecurityIdentifierIterator.1", CLSID_SecurityIdentifierIterator,
       ISecurityIdentifierIterator::kIid},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so an identifier left from the row before cannot satisfy the
    // comparison.
    win::CLSID clsid{};
    ASSERT_EQ(win::CLSIDFromProgID(c.prog_id, &clsid), win::S_OK);
    EXPECT_EQ(clsid, c.clsid);
    ComPtr<win::IUnknown> object;
    EXPECT_EQ(win::CoCreateInstance(clsid, nullptr, win::CLSCTX_INPROC_SERVER, c.iid,
                                    reinterpret_cast<void**>(object.ReleaseAndGetAddressOf())),
              win::S_OK);
  }
  // A bare iterator stands on nothing.
  ComPtr<ISecurityIdentifierIterator> iterator;
  win::CoCreateInstance(CLSID_SecurityIdentifierIterator, nullptr, win::CLSCTX_INPROC_SERVER,
                        ISecurityIdentifierIterator::kIid,
                        reinterpret_cast<void**>(iterator.ReleaseAndGetAddressOf()));
  // Starts at 1 so that the 0 expected below proves that IsValid wrote the flag.
  win::LONG valid = 1;
  EXPECT_EQ(iterator->IsValid(&valid), win::S_FALSE);
  EXPECT_EQ(valid, 0);
}

TEST_F(SecurityAccessTest, ResolveFillsSidNameAndAccountType) {
  JoinWithDomainUser();
  ASSERT_EQ(win::AddGroup("Helpers", "", false), 0u);
  struct Case {
    std::string name;
    std::string domain;
    bool resolved;
    std::string resolved_name;
    std::string resolved_domain;
    win::LONG type;
  };
  // One row for each kind of account. An empty domain finds both machine and built-in names, and
  // the domain is replaced by its proper form: "winpc" becomes "WINPC", and the empty one of
  // "Administrators" becomes "BUILTIN". The name that is not found keeps its texts and has no
  // type.
  const Case cases[] = {
      {"User", "", true, "User", "WINPC", kSecurityAccountLocalUser},
      {"Helpers", "winpc", true, "Helpers", "WINPC", kSecurityAccountLocalGroup},
      {"carol", "CORP", true, "carol", "CORP", kSecurityAccountDomainUser},
      {"Sales", "CORP", true, "Sales", "CORP", kSecurityAccountDomainGroup},
      {"Administrators", "", true, "Administrators", "BUILTIN", kSecurityAccountBuiltIn},
      {"SYSTEM", "NT AUTHORITY", true, "SYSTEM", "NT AUTHORITY", kSecurityAccountBuiltIn},
      {"Nobody", "", false, "Nobody", "", kSecurityAccountNone},
  };
  for (const Case& c : cases) {
    ComPtr<ISecurityIdentifierCOM> account = Make(c.name, c.domain);
    win::LONG resolved = -1;
    // An unknown name is no failure of the call: Resolve still returns S_OK and reports the
    // outcome through the flag alone.
    ASSERT_EQ(account->Resolve(&resolved), win::S_OK);
    EXPECT_EQ(resolved, c.resolved ? 1 : 0) << c.name;
    EXPECT_EQ(Text(account.Get(), &ISecurityIdentifierCOM::get_Name), c.resolved_name);
    EXPECT_EQ(Text(account.Get(), &ISecurityIdentifierCOM::get_Domain), c.resolved_domain);
    const std::string sid = Text(account.Get(), &ISecurityIdentifierCOM::get_SID);
    // Searching backwards from position 0 makes this a prefix test. SYSTEM, whose SID is
    // "S-1-5-18", gives 0 and so true; an empty text gives npos and so false, as the unresolved
    // row expects.
    EXPECT_EQ(sid.rfind("S-1-", 0) == 0, c.resolved) << c.name << " " << sid;
    win::LONG type = -1;
    account->GetAccountType(&type);
    EXPECT_EQ(type, c.type) << c.name;
    // The last error must be zero exactly when the account was resolved.
    EXPECT_EQ(Error(account.Get()) == 0, c.resolved) << c.name;
  }
}

TEST_F(SecurityAccessTest, ResolvedFlagFollowsChangesOfIdentity) {
  ComPtr<ISecurityIdentifierCOM> account = Make("User", "");
  win::LONG resolved = 0;
  account->Resolve(&resolved);
  ASSERT_EQ(resolved, 1);
  const std::string sid = Text(account.Get(), &ISecurityIdentifierCOM::get_SID);

  // Another letter case is the same account; another name is not resolved until asked.
  account->put_Name(UniqueBstr(win::AnsiToBstr("USER")).Get());
  account->IsResolved(&resolved);
  EXPECT_EQ(resolved, 1);
  account->put_Name(UniqueBstr(win::AnsiToBstr("Administrator")).Get());
  account->IsResolved(&resolved);
  EXPECT_EQ(resolved, 0);

  // The SID text alone does not resolve: Resolve looks up by name, and the name is empty.
  ComPtr<ISecurityIdentifierCOM> by_sid = Make("", "");
  by_sid->put_SID(UniqueBstr(win::AnsiToBstr(sid)).Get());
  by_sid->Resolve(&resolved);
  EXPECT_EQ(resolved, 0);
  // Takes the account from the calling thread instead of the name property. The thread runs as the
  // logged-on "User", so the SID must equal the one found by name above, and the empty name is
  // filled in.
  EXPECT_EQ(by_sid->ResolveThreadUser(&resolved), win::S_OK);
  EXPECT_EQ(resolved, 1);
  EXPECT_EQ(Text(by_sid.Get(), &ISecurityIdentifierCOM::get_SID), sid);
  EXPECT_EQ(Text(by_sid.Get(), &ISecurityIdentifierCOM::get_Name), "User");

  // Argument errors leave the object as it was.
  win::BSTR held = win::AnsiToBstr("x");
  // An out pointer that already holds a string is refused, since overwriting it would leak the
  // string. It therefore still belongs to the test, which frees it on the next line.
  EXPECT_EQ(account->get_Name(&held), win::E_POINTER);
  win::SysFreeString(held);
  EXPECT_EQ(account->put_Name(nullptr), win::E_POINTER);
  EXPECT_EQ(account->Resolve(nullptr), win::E_POINTER);
  EXPECT_EQ(account->AddToGroup(nullptr, nullptr), win::E_POINTER);
}

TEST_F(SecurityAccessTest, IteratorListsDirectLocalAndDomainGroups) {
  JoinWithDomainUser();
  ASSERT_EQ(win::AddUser({"Dora", "", "", win::UF_NORMAL_ACCOUNT, false}, false), 0u);
  ASSERT_EQ(win::AddGroup("Readers", "", false), 0u);
  ASSERT_EQ(win::AddGroupMember("Readers", "Dora", false), 0u);
  // Puts a domain account into a group of the machine, so that carol's list has to combine local
  // and domain groups.
  ASSERT_EQ(win::AddGroupMember("Users", "CORP\\carol", false), 0u);

  win::LONG resolved = 0;
  ComPtr<ISecurityIdentifierCOM> dora = Make("Dora", "");
  dora->Resolve(&resolved);
  // Whole vectors are compared, so the order counts as well. Dora was added to Readers only; her
  // place in Users comes with the new account, as Domain Users does for carol. The numbers are
  // account types: 6 is built-in, 3 a local group and 4 a domain group.
  EXPECT_EQ(Groups(dora.Get()),
            (std::vector<std::string>{"BUILTIN\\Users (6)", "WINPC\\Readers (3)"}));

  ComPtr<ISecurityIdentifierCOM> carol = Make("carol", "CORP");
  carol->Resolve(&resolved);
  EXPECT_EQ(Groups(carol.Get()),
            (std::vector<std::string>{"BUILTIN\\Users (6)", "CORP\\Domain Users (4)",
                                      "CORP\\Sales (4)"}));

  // One object per position: the same one twice, a new one after Increment.
  ComPtr<win::IUnknown> unknown;
  carol->GetIterator(unknown.ReleaseAndGetAddressOf());
  ComPtr<ISecurityIdentifierIterator> iterator;
  unknown->QueryInterface(ISecurityIdentifierIterator::kIid,
                          reinterpret_cast<void**>(iterator.ReleaseAndGetAddressOf()));
  ComPtr<win::IUnknown> first;
  ComPtr<win::IUnknown> again;
  ComPtr<win::IUnknown> next;
  iterator->GetObject(first.ReleaseAndGetAddressOf());
  iterator->GetObject(again.ReleaseAndGetAddressOf());
  EXPECT_EQ(first.Get(), again.Get());
  // A borrowed pointer without a reference of its own; it only makes the out parameter non-null,
  // which GetObject must refuse.
  win::IUnknown* occupied = first.Get();
  EXPECT_EQ(iterator->GetObject(&occupied), win::E_POINTER);
  iterator->Increment();
  iterator->GetObject(next.ReleaseAndGetAddressOf());
  // The first object is still held here, so its address cannot have been reused and different
  // pointers do mean different objects.
  EXPECT_NE(first.Get(), next.Get());

  // An object with no SID text gives an iterator at its end.
  EXPECT_TRUE(Groups(Make("Nobody", "").Get()).empty());
}

TEST_F(SecurityAccessTest, MembershipChangesReachLocalAndDomainGroups) {
  JoinWithDomainUser();
  ASSERT_EQ(win::AddUser({"Eve", "", "", win::UF_NORMAL_ACCOUNT, false}, false), 0u);
  ComPtr<ISecurityIdentifierCOM> eve = Make("Eve", "");
  // Eve has not been resolved yet, so there is no SID to add: the call is refused with S_FALSE and
  // an invalid-parameter error, although the group exists.
  EXPECT_EQ(Change(eve.Get(), true, "Power Users", ""), win::S_FALSE);
  EXPECT_EQ(Error(eve.Get()), static_cast<win::LONG>(win::ERROR_INVALID_PARAMETER));

  win::LONG resolved = 0;
  eve->Resolve(&resolved);
  ComPtr<ISecurityIdentifierCOM> carol = Make("carol", "CORP");
  carol->Resolve(&resolved);
  struct Case {
    const char* what;
    ISecurityIdentifierCOM* account;
    bool add;
    std::string group;
    std::string domain;
    win::HRESULT result;
    win::DWORD error;
  };
  // The rows run in order and build on each other: "again" fails only because the row before it
  // succeeded, and "out again" likewise. Local and built-in groups report the alias errors, global
  // groups the NERR code.
  const Case cases[] = {
      {"local into built-in", eve.Get(), true, "Power Users", "", win::S_OK, 0},
      {"again", eve.Get(), true, "Power Users", "", win::S_FALSE, win::ERROR_MEMBER_IN_ALIAS},
      {"domain user into local", carol.Get(), true, "Power Users", "", win::S_OK, 0},
      {"domain user into global", carol.Get(), true, "Engineers", "CORP", win::S_OK, 0},
      {"global again", carol.Get(), true, "Engineers", "CORP", win::S_FALSE, win::NERR_UserInGroup},
      {"no such group", eve.Get(), true, "Nowhere", "", win::S_FALSE, win::ERROR_NONE_MAPPED},
      {"out of built-in", eve.Get(), false, "Power Users", "", win::S_OK, 0},
      {"out again", eve.Get(), false, "Power Users", "", win::S_FALSE,
       win::ERROR_MEMBER_NOT_IN_ALIAS},
      {"out of global", carol.Get(), false, "Engineers", "CORP", win::S_OK, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Change(c.account, c.add, c.group, c.domain), c.result) << c.what;
    // Read right after the change, since the next call on the same account replaces it. Eve's "no
    // such group" leaves ERROR_NONE_MAPPED, and her next row succeeds and must show 0 again.
    EXPECT_EQ(Error(c.account), static_cast<win::LONG>(c.error)) << c.what;
  }
  // Only eve was taken out of Power Users, so carol is still in it, while her Engineers membership
  // is gone. Users is missing because this test never adds her to it.
  EXPECT_EQ(Groups(carol.Get()),
            (std::vector<std::string>{"BUILTIN\\Power Users (6)", "CORP\\Domain Users (4)",
                                      "CORP\\Sales (4)"}));
}

}  // namespace
