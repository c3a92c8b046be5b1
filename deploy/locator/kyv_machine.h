// KYVMachine: one found machine as the wizard reads it.
#ifndef DEPLOY_LOCATOR_KYV_MACHINE_H_
#define DEPLOY_LOCATOR_KYV_MACHINE_H_

#include "deploy/locator/finder/machine_record.h"
#include "deploy/locator/locator_interfaces.h"
#include "platform/com/com_object.h"

class KYVMachine : public win::ComObjectRoot, public win::DispatchImpl<IKYVMachine> {
 public:
  static const win::InterfaceEntry* InterfaceMap();

  // Starts with an empty record, so the getters can be called before Initialize.
  KYVMachine();
  win::HRESULT FinalConstruct();
  void FinalRelease();

  // May be called again: success replaces the whole record, failure keeps the old one.
  win::HRESULT Initialize(win::BSTR machine_name,
                          win::BSTR user_name,
                          win::BSTR company_name,
                          win::BSTR address,
                          IKYVOSInfo* os_info) override;
  // Makes a new object at each call, so putting values into it does not change this machine.
  win::HRESULT GetOSInfo(IKYVOSInfo** os_info) override;
  win::HRESULT GetMachineName(win::BSTR* machine_name) override;
  win::HRESULT GetAddress(win::BSTR* address) override;
  win::HRESULT GetCompany(win::BSTR* company_name) override;
  win::HRESULT GetUserName(win::BSTR* user_name) override;

 private:
  // What Initialize stores and the getters read.
  locator::MachineRecord record_;
  // Aggregated with this object as its controlling unknown.
  win::ComPtr<win::IUnknown> marshaler_;
};

#endif  // DEPLOY_LOCATOR_KYV_MACHINE_H_
