// The Real-Time destination's connection to the source: to the address the source selection
// page chose, or else to the first machine that answers a discovery broadcast; installing the
// program on the source first when it needs it, and asking for the source's password when it
// refuses the connection for want of one.
#ifndef WIZARD_CORE_TASKS_CLIENT_CONNECTION_TASK_H_
#define WIZARD_CORE_TASKS_CLIENT_CONNECTION_TASK_H_

#include <memory>
#include <mutex>
#include <string>

#include "platform/win/types.h"
#include "wizard/core/grell_task.h"
#include "wizard/driver/finder/kyv_machine_broadcaster.h"

class ClientConnectionTask : public GrellTask, public KYVMachineBroadcaster {
 public:
  ClientConnectionTask();
  ~ClientConnectionTask() override;

  // On the locator's thread: only the first machine is kept, and the search is told to end.
  void OnMachineFound(const KYVMachineWrapper& machine) override;
  void OnInstallNeeded(const KYVMachineWrapper& machine) override;

  // The search lasts "First Connectable Machine Timeout" seconds, kept within 1 to 60 (10 when
  // the option cannot be read).
  static win::DWORD SearchTimeout(std::int32_t seconds);

 protected:
  bool Run() override;

 private:
  void Record(const KYVMachineWrapper& machine, bool install_needed);
  // Waits until a machine answered or the time is up, keeping the UI thread's messages flowing.
  void WaitForAnswer(win::DWORD milliseconds);
  bool Connect(const std::string& address);

  std::mutex mutex_;
  std::unique_ptr<KYVMachineWrapper> found_;
  bool install_needed_ = false;
  win::HANDLE answered_ = nullptr;
};

#endif  // WIZARD_CORE_TASKS_CLIENT_CONNECTION_TASK_H_
