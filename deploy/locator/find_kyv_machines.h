// FindKYVMachines: finds the machines that wait for a connection (FindMachines), or makes this
// machine findable (WaitForMachines, WaitForInstaller), firing an event for each new machine.
// Events fire on the locator's receive thread; the found list is guarded against the client's
// calls.
#ifndef DEPLOY_LOCATOR_FIND_KYV_MACHINES_H_
#define DEPLOY_LOCATOR_FIND_KYV_MACHINES_H_

#include <memory>
#include <mutex>
#include <vector>

#include "deploy/locator/finder/machine_finder.h"
#include "deploy/locator/finder/machine_record.h"
#include "deploy/locator/locator_interfaces.h"
#include "platform/com/com_object.h"
#include "platform/com/connection_point.h"

class FindKYVMachines : public win::ComObjectRoot,
                        public win::DispatchImpl<IFindKYVMachines>,
                        public win::ConnectionPointContainerImpl,
                        public locator::FinderCallback {
 public:
  static const win::InterfaceEntry* InterfaceMap();

  FindKYVMachines();
  win::HRESULT FinalConstruct();
  // Stops the finder core and deletes its sockets.
  void FinalRelease();

  win::HRESULT Cancel() override;
  win::HRESULT FindMachines(int broadcast_delay_time) override;
  win::HRESULT CanFindMachines(win::LONG* can_find) override;
  win::HRESULT get_NetworkVersion(win::LONG* value) override;
  win::HRESULT put_NetworkVersion(win::LONG value) override;
  win::HRESULT get_Port(win::LONG* value) override;
  win::HRESULT put_Port(win::LONG value) override;
  win::HRESULT WaitForMachines() override;
  win::HRESULT GetMachineCount(int* count) override;
  win::HRESULT GetMachine(int index, IKYVMachine** machine) override;
  win::HRESULT WaitForInstaller() override;

  // Appends a machine not found before and fires its event.
  void OnMachineFound(std::unique_ptr<locator::MachineRecord> machine) override;

 private:
  void ClearFound();
  win::HRESULT Wait(bool install_needed);

  win::ConnectionPoint events_;
  win::ComPtr<win::IUnknown> marshaler_;
  std::mutex found_mutex_;
  std::vector<locator::MachineRecord> found_;
  locator::MachineFinder finder_;
};

#endif  // DEPLOY_LOCATOR_FIND_KYV_MACHINES_H_
