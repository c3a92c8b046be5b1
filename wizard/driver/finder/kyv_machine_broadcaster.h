// The wizard's side of a machine search: starts the locator's finder (searching, or answering
// searches), receives its events and hands each machine that answered to OnMachineFound or
// OnInstallNeeded, which run on the locator's event thread and must only record what they learn.
#ifndef WIZARD_DRIVER_FINDER_KYV_MACHINE_BROADCASTER_H_
#define WIZARD_DRIVER_FINDER_KYV_MACHINE_BROADCASTER_H_

#include <memory>

#include "platform/com/com_ptr.h"
#include "platform/win/types.h"
#include "wizard/driver/finder/machine_finder_clients.h"

namespace win {
class EventSink;
}  // namespace win

class IFoundMachine {
 public:
  virtual void FoundKYVMachine(int index) = 0;
  virtual void InstallNeeded(int index) = 0;
  virtual ~IFoundMachine() = default;
  virtual void OnMachineFound(const KYVMachineWrapper& machine) = 0;
  virtual void OnInstallNeeded(const KYVMachineWrapper& machine) = 0;
};

class KYVMachineBroadcaster : public IFoundMachine {
 public:
  KYVMachineBroadcaster();
  KYVMachineBroadcaster(const KYVMachineBroadcaster&) = delete;
  KYVMachineBroadcaster& operator=(const KYVMachineBroadcaster&) = delete;
  ~KYVMachineBroadcaster() override;

  void FoundKYVMachine(int index) override;
  void InstallNeeded(int index) override;
  void OnInstallNeeded(const KYVMachineWrapper& machine) override;

  // Stops an earlier search, then broadcasts for machines on the port; true when it started.
  // A failing locator raises _com_error.
  bool FindMachines(win::LONG port, win::LONG network_version, int broadcast_delay_ms);
  // The same, answering the searches of others instead.
  bool WaitForMachines(win::LONG port, win::LONG network_version);
  // Ends the running operation; the objects stay until Stop. Callable from an event.
  void CancelSearch();
  void Stop();

 private:
  bool Prepare(win::LONG port, win::LONG network_version);

  std::unique_ptr<FindKYVMachinesWrapper> finder_;
  win::ComPtr<win::EventSink> sink_;
  win::ComPtr<win::IUnknown> advised_;
  win::DWORD cookie_ = 0;
};

#endif  // WIZARD_DRIVER_FINDER_KYV_MACHINE_BROADCASTER_H_
