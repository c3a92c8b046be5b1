// Walks the machine's ProfileList entries, one new AccountProfile object per entry.
#ifndef SERVERS_ACCOUNTPROFILE_ACCOUNT_PROFILE_ITERATOR_H_
#define SERVERS_ACCOUNTPROFILE_ACCOUNT_PROFILE_ITERATOR_H_

#include "platform/com/com_object.h"
#include "servers/accountprofile/account_profile_interfaces.h"
#include "shared/paths/registry_key.h"

class AccountProfileIterator : public win::ComObjectRoot,
                               public win::DispatchImpl<IAccountProfileIterator> {
 public:
  static const win::InterfaceEntry* InterfaceMap();

  AccountProfileIterator();
  win::HRESULT FinalConstruct();
  void FinalRelease();

  win::HRESULT IsValid(win::LONG* valid) override;
  win::HRESULT GetIteratedObject(win::IUnknown** object) override;
  win::HRESULT Increment() override;

 private:
  // Makes the object of the entry at `index_`, or leaves the iterator at its end.
  void Position();

  RegistryKey list_;
  win::DWORD index_ = 0;
  win::ComPtr<win::IUnknown> current_;
  win::ComPtr<win::IUnknown> marshaler_;
};

#endif  // SERVERS_ACCOUNTPROFILE_ACCOUNT_PROFILE_ITERATOR_H_
