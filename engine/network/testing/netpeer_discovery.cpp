/*
 * Starts one operation of the network manager, prints a line for each machine it is told of, and
 * ends when enough notifications have come or the time is up. RunDiscovery hands a FoundPrinter to
 * the manager inside a NetworkCommand, then sleeps in WaitFor while CallBack prints, counts and
 * wakes it. The mutex guards the count and keeps output lines whole. The same command that started
 * the operation also cancels it.
 */
#include "engine/network/testing/netpeer_discovery.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "engine/network/machine.h"
#include "engine/network/network_command.h"
#include "engine/network/network_manager.h"
#include "shared/process/process_interfaces.h"
#include "shared/time/operating_system_info.h"

namespace netpeer {
namespace {

// Prints each machine the operation notifies and counts them.
class FoundPrinter : public ICallBack {
 public:
  void CallBack(win::LONG_PTR argument) override {
    const MachinePtr machine = TakeNotifiedMachine(argument);
    std::lock_guard lock(mutex_);
    if (machine) {
      const std::string version = machine->GetVersionText();
      const win::OSVERSIONINFOA os = machine->GetOperatingSystemInfo().GetVersionInfo();
      // The version column is the character code of the text's first character, so "7" prints 55,
      // and -1 stands for an empty text.
      std::printf("found name=%s address=%s version=%d os=%u.%u.%u result=%d\n",
                  machine->GetName().c_str(), machine->GetAddress().c_str(),
                  version.empty() ? -1 : version[0], static_cast<unsigned>(os.dwMajorVersion),
                  static_cast<unsigned>(os.dwMinorVersion), static_cast<unsigned>(os.dwBuildNumber),
                  machine->GetConnectionResult());
      std::fflush(stdout);
    }
    // Counted even when no machine came with the notification, so the total can exceed the number
    // of printed lines.
    ++found_;
    changed_.notify_all();
  }

  // Waits until `count` machines were notified (any number for 0) or the time is over.
  int WaitFor(int count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // A count of 0 keeps the condition false, so the wait lasts the whole limit; with a limit of 0
    // as well it just reads the total.
    changed_.wait_for(lock, limit, [&] { return count > 0 && found_ >= count; });
    return found_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int found_ = 0;
};

}  // namespace

int RunDiscovery(const DiscoveryRun& run) {
  NetworkManager& manager = *GetNetworkManager();
  FoundPrinter printer;
  const NetworkCommand command(&printer);
  // Any mode other than the two named here starts the waiting operation.
  if (run.mode == "find-first")
    manager.FindFirstConnectableMachine(command);
  else if (run.mode == "find")
    manager.FindConnectableMachines(command);
  else
    manager.WaitForConnectableMachines(command);
  std::printf("started\n");
  std::fflush(stdout);
  printer.WaitFor(run.count, std::chrono::milliseconds(run.time_ms));
  // Cancelled while the printer and the command, both locals of this function, still exist; the
  // total is read afterwards so that late notifications are included.
  manager.CancelOperation(command);
  std::printf("done found=%d\n", printer.WaitFor(0, std::chrono::milliseconds(0)));
  std::fflush(stdout);
  return 0;
}

}  // namespace netpeer
