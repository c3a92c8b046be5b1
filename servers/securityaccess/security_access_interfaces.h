// The security-identifier server's classes and interfaces: an account resolved by name, its kind,
// its group memberships, and changes to them.
#ifndef SERVERS_SECURITYACCESS_SECURITY_ACCESS_INTERFACES_H_
#define SERVERS_SECURITYACCESS_SECURITY_ACCESS_INTERFACES_H_

#include <span>

#include "platform/com/dispatch_impl.h"

// These three identifiers are repeated as text in the registration scripts of
// security_access_module.cpp. A change here has to be made there too, or the registered classes
// and type library no longer match the ones the module serves.
inline constexpr win::GUID LIBID_TALVORASECURITYACCESSLib =
    win::MakeGuid("BE3EEFA2-7F6D-4CA3-8878-A70D9B172CF6");
inline constexpr win::CLSID CLSID_SecurityIdentifierCOM =
    win::MakeGuid("EB16C922-76A5-4721-8DA2-C5C69169BDFE");
inline constexpr win::CLSID CLSID_SecurityIdentifierIterator =
    win::MakeGuid("3D220625-FBE5-4380-923A-4B7A3A1D52BA");

// What an account is, as GetAccountType answers.
enum SecurityAccountType : win::LONG {
  // The numbers go out to callers as plain LONG values, so existing ones must keep their meaning.
  // This one is also the answer before the first successful resolution and after a failed one.
  kSecurityAccountNone = 0,
  kSecurityAccountLocalUser = 1,
  kSecurityAccountDomainUser = 2,
  kSecurityAccountLocalGroup = 3,
  kSecurityAccountDomainGroup = 4,
  kSecurityAccountUniversalGroup = 5,
  kSecurityAccountBuiltIn = 6,
};

// Callers set a name and domain, call Resolve, and then read the SID and type, list the groups or
// change them. The order of the virtual methods is the binary layout that directly bound clients
// rely on, so inserting or moving one breaks them.
struct ISecurityIdentifierCOM : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("900A21CE-8EC9-4970-A5D7-C081C48EB935");

  // A Win32 or network management code, not an HRESULT; 0 means that the last operation succeeded.
  virtual win::HRESULT get_LastError(win::LONG* error) = 0;
  virtual win::HRESULT put_LastError(win::LONG error) = 0;
  virtual win::HRESULT get_SID(win::BSTR* text) = 0;
  virtual win::HRESULT put_SID(win::BSTR text) = 0;
  virtual win::HRESULT get_Domain(win::BSTR* text) = 0;
  virtual win::HRESULT put_Domain(win::BSTR text) = 0;
  virtual win::HRESULT get_Name(win::BSTR* text) = 0;
  virtual win::HRESULT put_Name(win::BSTR text) = 0;
  virtual win::HRESULT IsValid(win::LONG* valid) = 0;
  // An account that is not found still gives S_OK; the outcome is in the argument, with the reason
  // in LastError.
  virtual win::HRESULT Resolve(win::LONG* resolved) = 0;
  virtual win::HRESULT IsResolved(win::LONG* resolved) = 0;
  virtual win::HRESULT GetAccountType(win::LONG* type) = 0;
  // The pointer must be null on entry. The list comes from the current SID text, so it is empty
  // when that text is.
  virtual win::HRESULT GetIterator(win::IUnknown** iterator) = 0;
  // Needs a resolved account. A refused change gives S_FALSE, which FAILED() does not catch, so
  // compare with S_OK or read LastError.
  virtual win::HRESULT AddToGroup(win::BSTR group_name, win::BSTR group_domain) = 0;
  virtual win::HRESULT RemoveFromGroup(win::BSTR group_name, win::BSTR group_domain) = 0;
  virtual win::HRESULT ResolveThreadUser(win::LONG* resolved) = 0;

  // Lets scripting clients call by name or number. The getter and setter of a property share one
  // number, as with 2 for SID, and the call type tells them apart. The array is static because the
  // returned span only points at it.
  static std::span<const win::DispatchMember<ISecurityIdentifierCOM>> DispatchMembers() {
    using I = ISecurityIdentifierCOM;
    static const win::DispatchMember<I> members[] = {
        win::PropertyGet<&I::get_LastError>(1, "LastError"),
        win::PropertyPut<&I::put_LastError>(1, "LastError"),
        win::PropertyGet<&I::get_SID>(2, "SID"),
        win::PropertyPut<&I::put_SID>(2, "SID"),
        win::PropertyGet<&I::get_Domain>(3, "Domain"),
        win::PropertyPut<&I::put_Domain>(3, "Domain"),
        win::PropertyGet<&I::get_Name>(4, "Name"),
        win::PropertyPut<&I::put_Name>(4, "Name"),
        win::Method<&I::IsValid>(5, "IsValid"),
        win::Method<&I::Resolve>(6, "Resolve"),
        win::Method<&I::IsResolved>(7, "IsResolved"),
        win::Method<&I::GetAccountType>(8, "GetAccountType"),
        win::Method<&I::GetIterator>(9, "GetIterator"),
        win::Method<&I::AddToGroup>(10, "AddToGroup"),
        win::Method<&I::RemoveFromGroup>(11, "RemoveFromGroup"),
        win::Method<&I::ResolveThreadUser>(12, "ResolveThreadUser"),
    };
    return members;
  }

 protected:
  // Protected and not virtual: an object cannot be deleted through the interface pointer, only
  // released.
  ~ISecurityIdentifierCOM() = default;
};

// A forward-only walk: while IsValid gives 1, call GetObject and then Increment. There is no way
// back to the start.
struct ISecurityIdentifierIterator : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("8711FED1-570C-491E-A042-6BBDEBFECE16");

  virtual win::HRESULT GetObject(win::IUnknown** object) = 0;
  virtual win::HRESULT Increment() = 0;
  // At the end it stores 0 and also returns S_FALSE, so either can end a loop.
  virtual win::HRESULT IsValid(win::LONG* valid) = 0;

  static std::span<const win::DispatchMember<ISecurityIdentifierIterator>> DispatchMembers() {
    using I = ISecurityIdentifierIterator;
    static const win::DispatchMember<I> members[] = {
        win::Method<&I::GetObject>(1, "GetObject"),
        win::Method<&I::Increment>(2, "Increment"),
        win::Method<&I::IsValid>(3, "IsValid"),
    };
    return members;
  }

 protected:
  ~ISecurityIdentifierIterator() = default;
};

#endif  // SERVERS_SECURITYACCESS_SECURITY_ACCESS_INTERFACES_H_
