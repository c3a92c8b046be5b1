// The wizard's clients of the machine locator's three classes: the finder that broadcasts for
// source machines (or answers such broadcasts), a machine that answered, and its OS version.
// Each wrapper holds its interface (a new object when given none); a failing call raises
// _com_error, while the refusals the locator answers with success codes are passed on.
#ifndef WIZARD_DRIVER_FINDER_MACHINE_FINDER_CLIENTS_H_
#define WIZARD_DRIVER_FINDER_MACHINE_FINDER_CLIENTS_H_

#include <string>

#include "platform/com/com_ptr.h"
#include "platform/win/types.h"

struct IFindKYVMachines;
struct IKYVMachine;
struct IKYVOSInfo;

class KYVOSInfoWrapper {
 public:
  explicit KYVOSInfoWrapper(IKYVOSInfo* info = nullptr);
  virtual ~KYVOSInfoWrapper();
  KYVOSInfoWrapper(const KYVOSInfoWrapper&);
  KYVOSInfoWrapper& operator=(const KYVOSInfoWrapper&);

  win::LONG GetMajorVersion() const;
  void SetMajorVersion(win::LONG value);
  win::LONG GetMinorVersion() const;
  void SetMinorVersion(win::LONG value);
  win::LONG GetBuildNumber() const;
  void SetBuildNumber(win::LONG value);
  win::LONG GetPlatformId() const;
  void SetPlatformId(win::LONG value);
  // "Windows 95" ... "Windows XP", or "Unsupported Platform".
  std::string GetPlatformName() const;
  bool IsValid() const;
  IKYVOSInfo* Get() const;

 private:
  win::ComPtr<IKYVOSInfo> info_;
};

class KYVMachineWrapper {
 public:
  explicit KYVMachineWrapper(IKYVMachine* machine = nullptr);
  virtual ~KYVMachineWrapper();
  KYVMachineWrapper(const KYVMachineWrapper&);
  KYVMachineWrapper& operator=(const KYVMachineWrapper&);

  void Initialize(const std::string& machine_name,
                  const std::string& user_name,
                  const std::string& company_name,
                  const std::string& address,
                  const KYVOSInfoWrapper& os_info);
  KYVOSInfoWrapper GetOSInfo() const;
  std::string GetMachineName() const;
  std::string GetAddress() const;
  std::string GetCompany() const;
  std::string GetUserName() const;
  bool IsValid() const;

 private:
  win::ComPtr<IKYVMachine> machine_;
};

class FindKYVMachinesWrapper {
 public:
  explicit FindKYVMachinesWrapper(IFindKYVMachines* finder = nullptr);
  virtual ~FindKYVMachinesWrapper();
  FindKYVMachinesWrapper(const FindKYVMachinesWrapper&);
  FindKYVMachinesWrapper& operator=(const FindKYVMachinesWrapper&);

  win::HRESULT Cancel();
  win::HRESULT FindMachines(int broadcast_delay_ms);
  bool CanFindMachines();
  win::LONG GetNetworkVersion() const;
  win::HRESULT SetNetworkVersion(win::LONG version);
  win::LONG GetPort() const;
  win::HRESULT SetPort(win::LONG port);
  win::HRESULT WaitForMachines();
  win::HRESULT WaitForInstaller();
  int GetMachineCount() const;
  KYVMachineWrapper GetMachine(int index) const;
  bool IsValid() const;
  // The finder's IUnknown, with a reference added.
  win::ComPtr<win::IUnknown> GetUnknown() const;

 private:
  win::ComPtr<IFindKYVMachines> finder_;
};

#endif  // WIZARD_DRIVER_FINDER_MACHINE_FINDER_CLIENTS_H_
