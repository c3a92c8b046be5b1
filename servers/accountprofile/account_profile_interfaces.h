// The account-profile server's classes and interfaces: one object per account and its profile,
// and an iterator over the machine's profiles.
#ifndef SERVERS_ACCOUNTPROFILE_ACCOUNT_PROFILE_INTERFACES_H_
#define SERVERS_ACCOUNTPROFILE_ACCOUNT_PROFILE_INTERFACES_H_

#include <span>

#include "platform/com/dispatch_impl.h"

// The module registers the type library under this id as version 1.0. ClassScript repeats it as
// text in braces, so the two must change together.
inline constexpr win::GUID LIBID_KYVACCOUNTPROFILELib =
    win::MakeGuid("FC68B830-044F-11D4-9E51-00A0C9D54B25");
// Clients create the object by this id. The module's object table uses the constant, while
// AccountProfileScript holds the same id as text; a mismatch would register an id that the server
// doesn't serve.
inline constexpr win::CLSID CLSID_AccountProfile =
    win::MakeGuid("1CD4B6A1-04D3-11D4-B0E0-00A0C9D54B25");
// Bound in the same way to AccountProfileIteratorScript, which repeats it as text.
inline constexpr win::CLSID CLSID_AccountProfileIterator =
    win::MakeGuid("486240C1-04D9-11D4-B0E0-00A0C9D54B25");

namespace account_profile_internal {

// A dispatch member of `Interface` for a method that a base interface declares.
template <class Interface, auto M>
constexpr win::DispatchMember<Interface> Member(win::DISPID id, const char* name, win::WORD kind) {
  // The method is a template argument and so fixed at compile time; the lambda captures nothing
  // and only passes the call on. Its self parameter is the derived Interface, which converts to
  // the base that declares M.
  return {id, name, kind,
          [](Interface* self, win::DISPPARAMS* params, win::VARIANT* result, win::UINT* error) {
            return win::dispatch_internal::Invoke<M>(self, params, result, error);
          }};
}

}  // namespace account_profile_internal

// COM clients call these methods by vtable slot, so their order and signatures are a binary
// contract. Inserting, removing or moving one would send existing clients to the wrong method;
// additions belong in a derived interface with its own id, as the two below show.
struct IAccountProfile : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("1CD4B6A0-04D3-11D4-B0E0-00A0C9D54B25");

  // Each property is a get and put pair. The two share one dispatch id in the table below, and
  // only the call kind tells them apart.
  virtual win::HRESULT get_Domain(win::BSTR* domain) = 0;
  virtual win::HRESULT put_Domain(win::BSTR domain) = 0;
  // On NT a SID outranks the user name: Identifier() looks at the name only when the SID text is
  // empty.
  virtual win::HRESULT get_SID(win::BSTR* sid) = 0;
  virtual win::HRESULT put_SID(win::BSTR sid) = 0;
  virtual win::HRESULT get_UserName(win::BSTR* user_name) = 0;
  virtual win::HRESULT put_UserName(win::BSTR user_name) = 0;
  // Needed beside the HRESULT because NT methods such as Load can answer S_FALSE, which SUCCEEDED
  // accepts, and leave the reason here, for example ERROR_FILE_NOT_FOUND.
  virtual win::HRESULT get_LastError(win::LONG* error) = 0;
  virtual win::HRESULT put_LastError(win::LONG error) = 0;
  virtual win::HRESULT get_Status(win::IUnknown** status) = 0;
  virtual win::HRESULT put_Status(win::IUnknown* status) = 0;
  virtual win::HRESULT Assign(win::IUnknown* other) = 0;
  // The other object must be an account profile of this server. On NT, null or a foreign object
  // gives E_POINTER, not an answer of unequal.
  virtual win::HRESULT Equals(win::IUnknown* other, win::LONG* equal) = 0;
  virtual win::HRESULT GetAllUsersName(win::BSTR* name) = 0;
  virtual win::HRESULT GetDefaultUserName(win::BSTR* name) = 0;
  virtual win::HRESULT GetLoadedProfileKeyPath(win::BSTR* path) = 0;
  virtual win::HRESULT GetProfileFolderValueName(win::BSTR* name) = 0;
  virtual win::HRESULT GetProfilesFolderPath(win::BSTR* path) = 0;
  virtual win::HRESULT GetProfileKeyPath(win::BSTR* path) = 0;
  virtual win::HRESULT GetProfileKeyName(win::BSTR* name) = 0;
  virtual win::HRESULT GetProfileListKeyPath(win::BSTR* path) = 0;
  virtual win::HRESULT GetProfileImageFileName(win::BSTR* name) = 0;
  virtual win::HRESULT GetProfileFolderPath(win::BSTR* path) = 0;
  virtual win::HRESULT IsAdministratorAccount(win::LONG* flag) = 0;
  virtual win::HRESULT IsDefaultUserProfile(win::LONG* flag) = 0;
  // Independent of IsExistingProfile: deleting an account can leave its profile behind, and an
  // account that has never logged on may have none.
  virtual win::HRESULT IsExistingAccount(win::LONG* flag) = 0;
  virtual win::HRESULT IsExistingProfile(win::LONG* flag) = 0;
  // On NT this is about the hive being mounted under HKEY_USERS, whoever mounted it, and not only
  // about loads made through this object.
  virtual win::HRESULT IsLoaded(win::LONG* flag) = 0;
  virtual win::HRESULT IsLocalAccount(win::LONG* flag) = 0;
  virtual win::HRESULT IsLoggedAccount(win::LONG* flag) = 0;
  virtual win::HRESULT IsSharedProfile(win::LONG* flag) = 0;
  virtual win::HRESULT IsMultiUserSystem(win::LONG* flag) = 0;
  virtual win::HRESULT IsValid(win::LONG* flag) = 0;
  virtual win::HRESULT Create() = 0;
  virtual win::HRESULT CreateWithNewAccount(win::LONG require_password_change,
                                            win::BSTR password,
                                            win::BSTR comment) = 0;
  virtual win::HRESULT Delete(win::LONG delete_account) = 0;
  // Loads nest on NT: each further Load on an object that mounted the hive raises a count, and
  // only the Unload that matches the first one releases it. Callers therefore pair the two.
  virtual win::HRESULT Load() = 0;
  virtual win::HRESULT Unload() = 0;
  // Completes the identity on NT: a SID yields user name and domain, and a name yields the SID.
  virtual win::HRESULT Resolve() = 0;
  // The Assign methods for well-known accounts replace the whole identity and reset the load count
  // on NT, so a hive loaded through this object should be unloaded first.
  virtual win::HRESULT AssignAdministratorAccount() = 0;
  virtual win::HRESULT AssignDefaultUserProfile() = 0;
  virtual win::HRESULT IsSpecialAccountProfile(win::LONG* flag) = 0;
  virtual win::HRESULT SetProfilesFolderPath(win::BSTR path) = 0;
  virtual win::HRESULT Copy(win::BSTR profile_folder_path) = 0;
  virtual win::HRESULT Take(win::BSTR profile_folder_path) = 0;
  virtual win::HRESULT CreateAccount(win::LONG require_password_change,
                                     win::BSTR password,
                                     win::BSTR comment) = 0;
  virtual win::HRESULT DeleteAccount() = 0;
  // The NT build doesn't carry this out; it answers S_FALSE with ERROR_CALL_NOT_IMPLEMENTED as the
  // last error.
  virtual win::HRESULT CreateShellFolder(win::BSTR value_name, win::BSTR folder_name) = 0;

 protected:
  // Protected and not virtual: an object can't be deleted through an interface pointer, only
  // released, and the destructor takes no vtable slot that COM clients don't expect.
  ~IAccountProfile() = default;
};

// Adds its slots after those of IAccountProfile, so older clients keep working. Newer ones learn
// through QueryInterface with this id whether the methods are there.
struct IAccountProfile2 : IAccountProfile {
  static constexpr win::IID kIid = win::MakeGuid("9FA74134-ECF2-41FF-8293-13A582D4A49F");

  virtual win::HRESULT IsSystemAccount(win::LONG* flag) = 0;
  virtual win::HRESULT AssignSystemAccount() = 0;

 protected:
  ~IAccountProfile2() = default;
};

// Extends the chain in the same way. As the most derived interface it can reach each inherited
// method, which is why the dispatch table is built on it.
struct IAccountProfile3 : IAccountProfile2 {
  static constexpr win::IID kIid = win::MakeGuid("349F1C11-9DDE-49F0-B156-82CAC92E8415");

  virtual win::HRESULT IsBuiltInAccount(win::LONG* flag) = 0;

  // Every member of the three interfaces: one dispatch table serves them all.
  static std::span<const win::DispatchMember<IAccountProfile3>> DispatchMembers() {
    using I = IAccountProfile3;
    // Ids 1 to 45 follow the declaration order across the three interfaces. Scripts may have
    // stored them, so an id must keep its method. A property put with id 3 reaches put_UserName, a
    // get with the same id get_UserName.
    static const win::DispatchMember<I> members[] = {
        Member<&I::get_Domain>(1, "Domain", win::DISPATCH_PROPERTYGET),
        Member<&I::put_Domain>(1, "Domain", win::DISPATCH_PROPERTYPUT),
        Member<&I::get_SID>(2, "SID", win::DISPATCH_PROPERTYGET),
        Member<&I::put_SID>(2, "SID", win::DISPATCH_PROPERTYPUT),
        Member<&I::get_UserName>(3, "UserName", win::DISPATCH_PROPERTYGET),
        Member<&I::put_UserName>(3, "UserName", win::DISPATCH_PROPERTYPUT),
        Member<&I::get_LastError>(4, "LastError", win::DISPATCH_PROPERTYGET),
        Member<&I::put_LastError>(4, "LastError", win::DISPATCH_PROPERTYPUT),
        Member<&I::get_Status>(5, "Status", win::DISPATCH_PROPERTYGET),
        Member<&I::put_Status>(5, "Status", win::DISPATCH_PROPERTYPUT),
        Member<&I::Assign>(6, "Assign", win::DISPATCH_METHOD),
        Member<&I::Equals>(7, "Equals", win::DISPATCH_METHOD),
        Member<&I::GetAllUsersName>(8, "GetAllUsersName", win::DISPATCH_METHOD),
        Member<&I::GetDefaultUserName>(9, "GetDefaultUserName", win::DISPATCH_METHOD),
        Member<&I::GetLoadedProfileKeyPath>(10, "GetLoadedProfileKeyPath", win::DISPATCH_METHOD),
        Member<&I::GetProfileFolderValueName>(11, "GetProfileFolderValueName",
                                              win::DISPATCH_METHOD),
        Member<&I::GetProfilesFolderPath>(12, "GetProfilesFolderPath", win::DISPATCH_METHOD),
        Member<&I::GetProfileKeyPath>(13, "GetProfileKeyPath", win::DISPATCH_METHOD),
        Member<&I::GetProfileKeyName>(14, "GetProfileKeyName", win::DISPATCH_METHOD),
        Member<&I::GetProfileListKeyPath>(15, "GetProfileListKeyPath", win::DISPATCH_METHOD),
        Member<&I::GetProfileImageFileName>(16, "GetProfileImageFileName", win::DISPATCH_METHOD),
        Member<&I::GetProfileFolderPath>(17, "GetProfileFolderPath", win::DISPATCH_METHOD),
        Member<&I::IsAdministratorAccount>(18, "IsAdministratorAccount", win::DISPATCH_METHOD),
        Member<&I::IsDefaultUserProfile>(19, "IsDefaultUserProfile", win::DISPATCH_METHOD),
        Member<&I::IsExistingAccount>(20, "IsExistingAccount", win::DISPATCH_METHOD),
        Member<&I::IsExistingProfile>(21, "IsExistingProfile", win::DISPATCH_METHOD),
        Member<&I::IsLoaded>(22, "IsLoaded", win::DISPATCH_METHOD),
        Member<&I::IsLocalAccount>(23, "IsLocalAccount", win::DISPATCH_METHOD),
        Member<&I::IsLoggedAccount>(24, "IsLoggedAccount", win::DISPATCH_METHOD),
        Member<&I::IsSharedProfile>(25, "IsSharedProfile", win::DISPATCH_METHOD),
        Member<&I::IsMultiUserSystem>(26, "IsMultiUserSystem", win::DISPATCH_METHOD),
        Member<&I::IsValid>(27, "IsValid", win::DISPATCH_METHOD),
        Member<&I::Create>(28, "Create", win::DISPATCH_METHOD),
        Member<&I::CreateWithNewAccount>(29, "CreateWithNewAccount", win::DISPATCH_METHOD),
        Member<&I::Delete>(30, "Delete", win::DISPATCH_METHOD),
        Member<&I::Load>(31, "Load", win::DISPATCH_METHOD),
        Member<&I::Unload>(32, "Unload", win::DISPATCH_METHOD),
        Member<&I::Resolve>(33, "Resolve", win::DISPATCH_METHOD),
        Member<&I::AssignAdministratorAccount>(34, "AssignAdministratorAccount",
                                               win::DISPATCH_METHOD),
        Member<&I::AssignDefaultUserProfile>(35, "AssignDefaultUserProfile", win::DISPATCH_METHOD),
        Member<&I::IsSpecialAccountProfile>(36, "IsSpecialAccountProfile", win::DISPATCH_METHOD),
        Member<&I::SetProfilesFolderPath>(37, "SetProfilesFolderPath", win::DISPATCH_METHOD),
        Member<&I::Copy>(38, "Copy", win::DISPATCH_METHOD),
        Member<&I::Take>(39, "Take", win::DISPATCH_METHOD),
        Member<&I::CreateAccount>(40, "CreateAccount", win::DISPATCH_METHOD),
        Member<&I::DeleteAccount>(41, "DeleteAccount", win::DISPATCH_METHOD),
        Member<&I::CreateShellFolder>(42, "CreateShellFolder", win::DISPATCH_METHOD),
        Member<&I::IsSystemAccount>(43, "IsSystemAccount", win::DISPATCH_METHOD),
        Member<&I::AssignSystemAccount>(44, "AssignSystemAccount", win::DISPATCH_METHOD),
        Member<&I::IsBuiltInAccount>(45, "IsBuiltInAccount", win::DISPATCH_METHOD),
    };
    // The array is static, so the span stays valid after the return.
    return members;
  }

 private:
  // Fixes the interface to IAccountProfile3. It can't be deduced from M: &I::get_Domain is a
  // pointer to a member of IAccountProfile, even when named through the derived type.
  template <auto M>
  static constexpr win::DispatchMember<IAccountProfile3> Member(win::DISPID id,
                                                                const char* name,
                                                                win::WORD kind) {
    return account_profile_internal::Member<IAccountProfile3, M>(id, name, kind);
  }

 protected:
  ~IAccountProfile3() = default;
};

// Used as a loop: while IsValid reports 1, take the object and call Increment. A new iterator
// already stands on the first entry, so Increment isn't called before the first read.
struct IAccountProfileIterator : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("486240C0-04D9-11D4-B0E0-00A0C9D54B25");

  // At the end this gives 0 and S_FALSE. S_FALSE passes SUCCEEDED, so a loop has to test the flag
  // or compare with S_OK.
  virtual win::HRESULT IsValid(win::LONG* valid) = 0;
  // The caller receives a reference of its own and must release it; the object outlives the
  // iterator's next step.
  virtual win::HRESULT GetIteratedObject(win::IUnknown** object) = 0;
  // Fails with E_FAIL once the end is reached. Stepping off the last entry still succeeds, and
  // IsValid then tells that nothing is left.
  virtual win::HRESULT Increment() = 0;

  static std::span<const win::DispatchMember<IAccountProfileIterator>> DispatchMembers() {
    using I = IAccountProfileIterator;
    // Each method here is declared by this interface itself, so win::Method serves without the
    // helper that the account table needs.
    static const win::DispatchMember<I> members[] = {
        win::Method<&I::IsValid>(1, "IsValid"),
        win::Method<&I::GetIteratedObject>(2, "GetIteratedObject"),
        win::Method<&I::Increment>(3, "Increment"),
    };
    return members;
  }

 protected:
  ~IAccountProfileIterator() = default;
};

#endif  // SERVERS_ACCOUNTPROFILE_ACCOUNT_PROFILE_INTERFACES_H_
