/*
 * Checks the client wrappers for accounts and group iterators against COM doubles living in the
 * same process. A test creates an account double, hands its interface to a client and then
 * compares the client's answers with the double's public fields. Walking the groups goes through
 * both doubles: the account makes an iterator with a copy of its group names, and the iterator
 * makes a new account double for each object fetched. Objects start without a reference, so
 * whoever creates one must add a reference or put it in a smart pointer before passing it on.
 */
#include "engine/executor/security_identifier_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/com_error.h"
#include "platform/com/com_object.h"

namespace {

// An account double: a name, a resolved flag, and a list of groups for its iterator.
class IdentifierDouble : public win::ComObjectRoot,
                         public win::DispatchImpl<ISecurityIdentifierCOM> {
 public:
  static const win::InterfaceEntry* InterfaceMap() {
    // The empty entry ends the table. It is static because callers keep using the returned address
    // after the function has left.
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<IdentifierDouble, ISecurityIdentifierCOM>(),
        win::InterfaceEntryOf<IdentifierDouble, win::IDispatch, ISecurityIdentifierCOM>(),
        {}};
    return map;
  }
  win::HRESULT get_LastError(win::LONG* error) override {
    *error = last_error;
    return win::S_OK;
  }
  win::HRESULT put_LastError(win::LONG error) override {
    last_error = error;
    return win::S_OK;
  }
  win::HRESULT get_SID(win::BSTR* text) override { return Get(sid, text); }
  win::HRESULT put_SID(win::BSTR text) override { return Put(sid, text); }
  win::HRESULT get_Domain(win::BSTR* text) override { return Get(domain, text); }
  win::HRESULT put_Domain(win::BSTR text) override { return Put(domain, text); }
  win::HRESULT get_Name(win::BSTR* text) override { return Get(name, text); }
  win::HRESULT put_Name(win::BSTR text) override { return Put(name, text); }
  win::HRESULT IsValid(win::LONG* valid) override {
    *valid = 1;
    return win::S_OK;
  }
  win::HRESULT Resolve(win::LONG* resolved) override {
    // The match is exact, so "ann" would not resolve. Failure is reported through the out value
    // and the stored error while the call itself returns S_OK; a later success does not clear that
    // error.
    resolved_ = name == "Ann";
    *resolved = resolved_;
    if (!resolved_)
      last_error = 1332;
    return win::S_OK;
  }
  win::HRESULT IsResolved(win::LONG* resolved) override {
    *resolved = resolved_;
    return win::S_OK;
  }
  win::HRESULT GetAccountType(win::LONG* type) override {
    *type = resolved_ ? kSecurityAccountLocalUser : kSecurityAccountNone;
    return win::S_OK;
  }
  win::HRESULT GetIterator(win::IUnknown** iterator) override;
  win::HRESULT AddToGroup(win::BSTR group, win::BSTR) override {
    // S_FALSE counts as success for the usual SUCCEEDED test, so a client that reports failure
    // here has to compare with S_OK. The group list is not changed.
    return win::BstrToAnsi(group).value_or("") == "Users" ? win::S_OK : win::S_FALSE;
  }
  win::HRESULT RemoveFromGroup(win::BSTR, win::BSTR) override { return win::S_FALSE; }
  win::HRESULT ResolveThreadUser(win::LONG* resolved) override { return Resolve(resolved); }

  std::string name;
  std::string domain;
  std::string sid;
  win::LONG last_error = 0;
  std::vector<std::string> groups;

 private:
  static win::HRESULT Get(const std::string& value, win::BSTR* text) {
    *text = win::AnsiToBstr(value);
    return win::S_OK;
  }
  static win::HRESULT Put(std::string& value, win::BSTR text) {
    // Text that yields no string is stored as an empty one.
    value = win::BstrToAnsi(text).value_or("");
    return win::S_OK;
  }
  bool resolved_ = false;
};

class IteratorDouble : public win::ComObjectRoot,
                       public win::DispatchImpl<ISecurityIdentifierIterator> {
 public:
  static const win::InterfaceEntry* InterfaceMap() {
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<IteratorDouble, ISecurityIdentifierIterator>(),
        win::InterfaceEntryOf<IteratorDouble, win::IDispatch, ISecurityIdentifierIterator>(),
        {}};
    return map;
  }
  win::HRESULT GetObject(win::IUnknown** object) override {
    ++fetches;
    // The end is tested before the null switch, so a null object can be had only while the
    // position is on a group. Past the end the out pointer is left untouched.
    if (position >= groups.size())
      return win::E_ABORT;
    if (null_objects) {
      *object = nullptr;
      return win::S_OK;
    }
    win::ComObject<IdentifierDouble>* group = nullptr;
    win::ComObject<IdentifierDouble>::CreateInstance(&group);
    group->name = groups[position];
    // This reference belongs to the caller, who has to release it.
    group->AddRef();
    *object = static_cast<ISecurityIdentifierCOM*>(group);
    return win::S_OK;
  }
  win::HRESULT Increment() override {
    // The position can reach the number of groups but not pass it: with one group it goes from 0
    // to 1, and the next call returns E_ABORT.
    if (position >= groups.size())
      return win::E_ABORT;
    ++position;
    return win::S_OK;
  }
  win::HRESULT IsValid(win::LONG* valid) override {
    *valid = position < groups.size();
    return *valid ? win::S_OK : win::S_FALSE;
  }

  std::vector<std::string> groups;
  std::size_t position = 0;
  int fetches = 0;
  bool null_objects = false;
};

// Defined down here because it needs the complete iterator type, which itself creates account
// doubles. The names are copied, so groups added to the account later do not show up in an
// existing iterator.
win::HRESULT IdentifierDouble::GetIterator(win::IUnknown** iterator) {
  win::ComObject<IteratorDouble>* made = nullptr;
  win::ComObject<IteratorDouble>::CreateInstance(&made);
  made->groups = groups;
  made->AddRef();
  *iterator = static_cast<ISecurityIdentifierIterator*>(made);
  return win::S_OK;
}

// The returned pointer keeps the double alive; the raw pointer gives access to its fields and is
// valid only as long as that reference is held.
win::ComPtr<ISecurityIdentifierCOM> NewAccount(IdentifierDouble** account) {
  win::ComObject<IdentifierDouble>* made = nullptr;
  EXPECT_EQ(win::ComObject<IdentifierDouble>::CreateInstance(&made), win::S_OK);
  *account = made;
  return win::ComPtr<ISecurityIdentifierCOM>(static_cast<ISecurityIdentifierCOM*>(made));
}

TEST(SecurityIdentifierClientTest, ResolvesAndWalksGroupsOfTheAccount) {
  IdentifierDouble* account = nullptr;
  auto keep = NewAccount(&account);
  account->groups = {"Users", "Power Users"};
  SecurityIdentifierClient client(keep.Get());
  client.SetName("Ann");
  EXPECT_EQ(account->name, "Ann");
  EXPECT_TRUE(client.Resolve());
  EXPECT_TRUE(client.IsResolved());
  EXPECT_EQ(client.GetAccountType(), kSecurityAccountLocalUser);
  EXPECT_TRUE(client.AddToGroup("Users", ""));
  EXPECT_FALSE(client.AddToGroup("Guests", ""));
  EXPECT_EQ(client.GetLastResult(), win::S_FALSE);

  std::vector<std::string> groups;
  SecurityIdentifierIteratorClient iterator = client.GetIterator();
  for (; iterator.IsValid(); iterator.Increment()) {
    // Fetching twice at one position must give the same group, since only Increment moves on. Two
    // groups therefore produce four names.
    groups.push_back(iterator.GetObject().GetName());
    groups.push_back(iterator.GetObject().GetName());
  }
  EXPECT_EQ(groups, (std::vector<std::string>{"Users", "Users", "Power Users", "Power Users"}));
}

TEST(SecurityIdentifierClientTest, FailedResolveKeepsTheComponentError) {
  IdentifierDouble* account = nullptr;
  auto keep = NewAccount(&account);
  SecurityIdentifierClient client(keep.Get());
  client.SetName("Nobody");
  // The double returns S_OK here, so the client has to take the answer from the out value.
  EXPECT_FALSE(client.Resolve());
  EXPECT_EQ(client.GetLastError().GetError(), 1332u);
  client.SetLastError(0);
  EXPECT_EQ(account->last_error, 0);
}

TEST(SecurityIdentifierClientTest, WithoutObjectQuestionsAnswerFalse) {
  // No call can reach a component, so the wrapper has to supply each of these answers itself.
  SecurityIdentifierClient client(nullptr);
  EXPECT_FALSE(client.HasObject());
  EXPECT_FALSE(client.IsValid());
  EXPECT_FALSE(client.Resolve());
  EXPECT_FALSE(client.AddToGroup("Users", ""));
  EXPECT_EQ(client.GetAccountType(), 0);
  EXPECT_EQ(client.GetLastError().GetError(), 0u);
  SecurityIdentifierIteratorClient iterator(nullptr);
  EXPECT_FALSE(iterator.IsValid());
}

TEST(SecurityIdentifierClientTest, NullGroupObjectRaisesPointerError) {
  win::ComObject<IteratorDouble>* made = nullptr;
  ASSERT_EQ(win::ComObject<IteratorDouble>::CreateInstance(&made), win::S_OK);
  win::ComPtr<ISecurityIdentifierIterator> keep(made);
  made->groups = {"Users"};
  // One group keeps the iterator valid while its fetch succeeds with a null pointer, which the
  // client has to turn into an exception.
  made->null_objects = true;
  SecurityIdentifierIteratorClient iterator(keep.Get());
  ASSERT_TRUE(iterator.IsValid());
  try {
    iterator.GetObject();
    FAIL() << "no error raised";
  } catch (const win::_com_error& error) {
    EXPECT_EQ(error.Error(), win::E_POINTER);
  }
}

}  // namespace
