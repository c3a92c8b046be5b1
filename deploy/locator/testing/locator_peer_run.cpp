/*
 * Drives one finder through a whole operation and reports it as lines of text. RunLocatorPeer
 * creates the finder, connects a sink, starts the operation and sleeps on a condition variable
 * that the sink signals. The sink prints each machine and may cancel the finder or release it from
 * inside the first event. The event count and the released flag are shared between the two under
 * one mutex. Output is flushed after each step so that a reading process sees it at once.
 */
#include "deploy/locator/testing/locator_peer_run.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "deploy/locator/locator_interfaces.h"
#include "platform/com/bstr.h"
#include "platform/com/event_sink.h"
#include "platform/com/runtime.h"
#include "platform/com/variant.h"

namespace locator_testing {
namespace {

// Lowers the process's descriptor limit to the descriptors it holds while it lives: no socket
// can be made.
class WithoutFreeDescriptors {
 public:
  WithoutFreeDescriptors() {
    // dup returns the lowest unused number. With 0, 1 and 2 open it gives 3, and a limit of 3 then
    // allows only 0 to 2, which are all taken.
    const int lowest_free = ::dup(0);
    ::close(lowest_free);
    ::getrlimit(RLIMIT_NOFILE, &before_);
    rlimit lowered = before_;
    lowered.rlim_cur = static_cast<rlim_t>(lowest_free);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
  }
  // A copy would put the limit back a second time, and too early.
  WithoutFreeDescriptors(const WithoutFreeDescriptors&) = delete;
  WithoutFreeDescriptors& operator=(const WithoutFreeDescriptors&) = delete;
  ~WithoutFreeDescriptors() { ::setrlimit(RLIMIT_NOFILE, &before_); }

 private:
  rlimit before_{};
};

// Takes over the BSTR and frees it. A null text gives an empty string, one that cannot be
// converted gives "?".
std::string Text(win::BSTR text) {
  std::string ansi = text ? win::BstrToAnsi(text).value_or("?") : std::string();
  win::SysFreeString(text);
  return ansi;
}

// One line describing machine `index` of `finder`.
void PrintMachine(IFindKYVMachines* finder, const char* event, int index) {
  win::ComPtr<IKYVMachine> machine;
  finder->GetMachine(index, machine.ReleaseAndGetAddressOf());
  // The pointer decides rather than the result, since the locator's own error numbers are not
  // negative.
  if (!machine) {
    std::printf("event %s %d none\n", event, index);
    return;
  }
  // Must start as null, because the getters refuse a pointer that already holds a text.
  win::BSTR name = nullptr, address = nullptr, company = nullptr, user = nullptr;
  machine->GetMachineName(&name);
  machine->GetAddress(&address);
  machine->GetCompany(&company);
  machine->GetUserName(&user);
  win::ComPtr<IKYVOSInfo> os;
  machine->GetOSInfo(os.ReleaseAndGetAddressOf());
  win::LONG major = 0, minor = 0, build = 0, platform = 0;
  if (os) {
    os->get_MajorVersion(&major);
    os->get_MinorVersion(&minor);
    os->get_BuildNumber(&build);
    os->get_PlatformId(&platform);
  }
  // The strings made by Text live until printf returns, so their c_str pointers stay valid.
  std::printf("event %s %d name=%s address=%s company=%s user=%s os=%d.%d.%d.%d\n", event, index,
              Text(name).c_str(), Text(address).c_str(), Text(company).c_str(), Text(user).c_str(),
              major, minor, build, platform);
}

}  // namespace

int RunLocatorPeer(const LocatorPeerSettings& settings) {
  win::ComPtr<IFindKYVMachines> finder;
  win::HRESULT hr =
      win::CoCreateInstance(CLSID_FindKYVMachines, nullptr, win::CLSCTX_INPROC_SERVER,
                            IFindKYVMachines::kIid, finder.ReleaseAndGetVoidAddressOf());
  if (win::FAILED(hr)) {
    std::printf("failed create %x\n", static_cast<unsigned>(hr));
    return 1;
  }
  if (settings.port)
    finder->put_Port(settings.port);
  if (settings.version_set)
    finder->put_NetworkVersion(settings.version);
  win::ComPtr<IFindKYVMachines> another;
  if (settings.another)
    win::CoCreateInstance(CLSID_FindKYVMachines, nullptr, win::CLSCTX_INPROC_SERVER,
                          IFindKYVMachines::kIid, another.ReleaseAndGetVoidAddressOf());
  if (settings.no_sockets) {
    // A first call while descriptors are free, and the limit back before anything else runs: the
    // sanitizers check an object's dynamic type through a pipe the first time they meet it, and
    // would take a check without one for a bad object.
    win::LONG first = 0;
    finder->CanFindMachines(&first);
    // A value the locator would not choose by itself, so the output shows whether the call wrote
    // to it.
    win::LONG value = 77;
    {
      // The inner block ends the lowered limit before the result is printed.
      const WithoutFreeDescriptors no_sockets;
      hr = finder->CanFindMachines(&value);
    }
    std::printf("can %x %d\n", static_cast<unsigned>(hr), value);
    return 0;
  }
  std::mutex mutex;
  std::condition_variable changed;
  int events = 0;
  bool released = false;
  // Lets the sink reach the finder without a reference of its own, which would keep "release" from
  // dropping the last one.
  IFindKYVMachines* raw = finder.Get();
  win::ComPtr<win::EventSink> sink = win::EventSink::Create(
      _IFindKYVMachinesEvents::kIid, [&](win::DISPID id, win::DISPPARAMS* params) {
        // An event without exactly one argument is looked up as index -1.
        const int index = params && params->cArgs == 1 ? params->rgvarg[0].lVal : -1;
        std::unique_lock lock(mutex);
        const bool first = events == 0;
        // After a release raw points to an object that is gone, so later events are only counted.
        if (!released)
          PrintMachine(raw, id == kInstallNeededEvent ? "install" : "found", index);
        std::fflush(stdout);
        ++events;
        if (first && settings.in_sink == "cancel")
          raw->Cancel();
        if (first && settings.in_sink == "release") {
          finder = nullptr;
          released = true;
          std::printf("released\n");
          std::fflush(stdout);
        }
        changed.notify_all();
      });
  win::DWORD cookie = 0;
  // Connected before the operation starts, so that no early event is missed.
  win::AdviseSink(finder.Get(), sink.Get(), _IFindKYVMachinesEvents::kIid, &cookie);
  if (settings.mode == "find")
    hr = finder->FindMachines(settings.interval);
  else if (settings.mode == "wait")
    hr = finder->WaitForMachines();
  else
    hr = finder->WaitForInstaller();
  std::printf(win::SUCCEEDED(hr) ? "started\n" : "failed %x\n", static_cast<unsigned>(hr));
  std::fflush(stdout);
  std::unique_lock lock(mutex);
  // The condition is tested before sleeping, so events that came during the start count too. With
  // a count of 0 it is never true and the whole time passes.
  changed.wait_for(lock, std::chrono::milliseconds(settings.time_ms),
                   [&] { return settings.count > 0 && events >= settings.count; });
  // The condition is always false, so this sleeps the full time while the mutex is free for more
  // events.
  if (settings.linger_ms > 0)
    changed.wait_for(lock, std::chrono::milliseconds(settings.linger_ms), [] { return false; });
  // Stays -1 in the output when the finder was released in the sink and can no longer be asked.
  int count = -1;
  if (!released) {
    // A sink call still under way needs this mutex; if Cancel waited for that call while we held
    // it, neither would go on.
    lock.unlock();
    finder->Cancel();
    finder->GetMachineCount(&count);
    win::UnadviseSink(finder.Get(), _IFindKYVMachinesEvents::kIid, cookie);
    lock.lock();
  }
  std::printf("done events=%d count=%d\n", events, count);
  std::fflush(stdout);
  lock.unlock();
  // Drops the finder while the mutex and counters its sink refers to still exist; left to the end
  // of the function, it would outlive them.
  finder = nullptr;
  return 0;
}

}  // namespace locator_testing
