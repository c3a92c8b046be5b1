// Walks the direct groups of the account of a SecurityIdentifierCOM, one resolved object per
// group.
#ifndef SERVERS_SECURITYACCESS_SECURITY_IDENTIFIER_ITERATOR_H_
#define SERVERS_SECURITYACCESS_SECURITY_IDENTIFIER_ITERATOR_H_

#include <memory>

#include "platform/com/com_object.h"
#include "servers/securityaccess/group_membership_list.h"
#include "servers/securityaccess/security_access_interfaces.h"

class SecurityIdentifierIterator : public win::ComObjectRoot,
                                   public win::DispatchImpl<ISecurityIdentifierIterator> {
 public:
  static const win::InterfaceEntry* InterfaceMap();

  win::HRESULT FinalConstruct();
  void FinalRelease();

  // Reads the groups of the account whose SID text this is; an empty or bad text gives none.
  void Attach(const std::string& sid_text);

  win::HRESULT GetObject(win::IUnknown** object) override;
  win::HRESULT Increment() override;
  win::HRESULT IsValid(win::LONG* valid) override;

 private:
  bool AtEnd() const;

  std::unique_ptr<GroupMembershipList> groups_;
  size_t position_ = 0;
  // The object of the current position, made on first request.
  win::ComPtr<win::IUnknown> current_;
  win::ComPtr<win::IUnknown> marshaler_;
};

#endif  // SERVERS_SECURITYACCESS_SECURITY_IDENTIFIER_ITERATOR_H_
