// One account or group known by name and domain: resolved to its SID and kind on request, its
// direct groups listed by an iterator, and its memberships changed.
#ifndef SERVERS_SECURITYACCESS_SECURITY_IDENTIFIER_COM_H_
#define SERVERS_SECURITYACCESS_SECURITY_IDENTIFIER_COM_H_

#include <string>

#include "platform/com/com_object.h"
#include "servers/security_lib/security_identifier.h"
#include "servers/securityaccess/security_access_interfaces.h"

// The fields form one state that TakeIdentifier fills and Unresolve clears, so a new field
// describing the account belongs in both. Resolution happens only on request, never as a side
// effect of a setter or getter.
class SecurityIdentifierCOM : public win::ComObjectRoot,
                              public win::DispatchImpl<ISecurityIdentifierCOM> {
 public:
  static const win::InterfaceEntry* InterfaceMap();

  // Together with FinalRelease it brackets the life of the marshaler, which needs the controlling
  // unknown and so cannot be made in a constructor.
  win::HRESULT FinalConstruct();
  void FinalRelease();

  win::HRESULT get_LastError(win::LONG* error) override;
  win::HRESULT put_LastError(win::LONG error) override;
  win::HRESULT get_SID(win::BSTR* text) override;
  win::HRESULT put_SID(win::BSTR text) override;
  win::HRESULT get_Domain(win::BSTR* text) override;
  win::HRESULT put_Domain(win::BSTR text) override;
  win::HRESULT get_Name(win::BSTR* text) override;
  win::HRESULT put_Name(win::BSTR text) override;
  win::HRESULT IsValid(win::LONG* valid) override;
  win::HRESULT Resolve(win::LONG* resolved) override;
  win::HRESULT IsResolved(win::LONG* resolved) override;
  win::HRESULT GetAccountType(win::LONG* type) override;
  win::HRESULT GetIterator(win::IUnknown** iterator) override;
  win::HRESULT AddToGroup(win::BSTR group_name, win::BSTR group_domain) override;
  win::HRESULT RemoveFromGroup(win::BSTR group_name, win::BSTR group_domain) override;
  win::HRESULT ResolveThreadUser(win::LONG* resolved) override;

 private:
  // Shared by the three text setters; field is the member to be replaced. Text that cannot be
  // converted gives E_INVALIDARG and leaves the member as it was.
  win::HRESULT PutText(win::BSTR text, std::string& field);
  // Name, domain, SID text and type from a valid identifier.
  void TakeIdentifier(const SecurityIdentifier& identifier);
  // Takes its code from the thread's last error, so it must directly follow the step that failed.
  void Unresolve();
  win::HRESULT ChangeMembership(win::BSTR group_name, win::BSTR group_domain, bool add);

  win::DWORD last_error_ = 0;
  SecurityIdentifier identifier_;
  std::string name_;
  std::string domain_;
  // Filled by a resolution or by put_SID, and cleared when a resolution fails.
  std::string sid_text_;
  // True only from a successful resolution until a setter changes the name, domain or SID text.
  bool resolved_ = false;
  SecurityAccountType type_ = kSecurityAccountNone;
  win::ComPtr<win::IUnknown> marshaler_;
};

#endif  // SERVERS_SECURITYACCESS_SECURITY_IDENTIFIER_COM_H_
