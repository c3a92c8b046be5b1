// A small host of the machine locator for tests that run two machines as two processes. Runs on
// the machine root that VRNL_MACHINE names, where KYVMachineLocator is registered:
//   locatorpeer find INTERVAL | wait | wait-installer [options]
// Creates FindKYVMachines through COM, starts the operation and prints "started" (or "failed HR"
// when FindMachines refused), then for each event:
//   event found|install INDEX name=NAME address=ADDRESS company=COMPANY user=USER
//   os=MAJ.MIN.BUILD.ID
// and at the end "done events=N count=C". Options: --port N, --version N (put before the
// operation), --count N (end after N events), --time MS (end after this long, default 15000),
// --linger MS (go on this long after the count was reached, counting later events too),
// --in-sink cancel|release (the first event's sink cancels, or releases the object's last
// reference, from inside the event; "released" is printed once the object went), --another 1
// (a second object is made after the puts), --no-sockets 1 (no socket can be made: only
// CanFindMachines runs, its out value set to 77 first; prints "can RESULT VALUE").
// The machine count of "done" is read after Cancel.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "deploy/locator/locator_interfaces.h"
#include "platform/com/bstr.h"
#include "platform/com/event_sink.h"
#include "platform/com/runtime.h"
#include "platform/com/variant.h"

namespace {

struct Settings {
  std::string mode;
  int interval = 0;
  int port = 0;
  int version = 0;
  bool version_set = false;
  int count = 0;
  int time_ms = 15000;
  int linger_ms = 0;
  std::string in_sink;
  bool another = false;
  bool no_sockets = false;
};

bool ReadSettings(int argc, char** argv, Settings* settings) {
  if (argc < 2)
    return false;
  settings->mode = argv[1];
  int next = 2;
  if (settings->mode == "find") {
    if (argc < 3)
      return false;
    settings->interval = std::atoi(argv[2]);
    next = 3;
  } else if (settings->mode != "wait" && settings->mode != "wait-installer") {
    return false;
  }
  for (int i = next; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--port") {
      settings->port = std::atoi(value.c_str());
    } else if (name == "--version") {
      settings->version = std::atoi(value.c_str());
      settings->version_set = true;
    } else if (name == "--count") {
      settings->count = std::atoi(value.c_str());
    } else if (name == "--time") {
      settings->time_ms = std::atoi(value.c_str());
    } else if (name == "--linger") {
      settings->linger_ms = std::atoi(value.c_str());
    } else if (name == "--another") {
      settings->another = value == "1";
    } else if (name == "--no-sockets") {
      settings->no_sockets = value == "1";
    } else if (name == "--in-sink") {
      settings->in_sink = value;
    } else {
      return false;
    }
  }
  return true;
}

// Lowers the process's descriptor limit to the descriptors it holds: no socket can be made.
void WithoutFreeDescriptors() {
  const int lowest_free = ::dup(0);
  ::close(lowest_free);
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(lowest_free);
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

std::string Text(win::BSTR text) {
  std::string ansi = text ? win::BstrToAnsi(text).value_or("?") : std::string();
  win::SysFreeString(text);
  return ansi;
}

// One line describing machine `index` of `finder`.
void PrintMachine(IFindKYVMachines* finder, const char* event, int index) {
  win::ComPtr<IKYVMachine> machine;
  finder->GetMachine(index, machine.ReleaseAndGetAddressOf());
  if (!machine) {
    std::printf("event %s %d none\n", event, index);
    return;
  }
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
  std::printf("event %s %d name=%s address=%s company=%s user=%s os=%d.%d.%d.%d\n", event, index,
              Text(name).c_str(), Text(address).c_str(), Text(company).c_str(), Text(user).c_str(),
              major, minor, build, platform);
}

int Run(const Settings& settings) {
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
    WithoutFreeDescriptors();
    win::LONG value = 77;
    hr = finder->CanFindMachines(&value);
    std::printf("can %x %d\n", static_cast<unsigned>(hr), value);
    return 0;
  }
  std::mutex mutex;
  std::condition_variable changed;
  int events = 0;
  bool released = false;
  IFindKYVMachines* raw = finder.Get();
  win::ComPtr<win::EventSink> sink = win::EventSink::Create(
      _IFindKYVMachinesEvents::kIid, [&](win::DISPID id, win::DISPPARAMS* params) {
        const int index = params && params->cArgs == 1 ? params->rgvarg[0].lVal : -1;
        std::unique_lock lock(mutex);
        const bool first = events == 0;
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
  changed.wait_for(lock, std::chrono::milliseconds(settings.time_ms),
                   [&] { return settings.count > 0 && events >= settings.count; });
  if (settings.linger_ms > 0)
    changed.wait_for(lock, std::chrono::milliseconds(settings.linger_ms), [] { return false; });
  int count = -1;
  if (!released) {
    lock.unlock();
    finder->Cancel();
    finder->GetMachineCount(&count);
    win::UnadviseSink(finder.Get(), _IFindKYVMachinesEvents::kIid, cookie);
    lock.lock();
  }
  std::printf("done events=%d count=%d\n", events, count);
  std::fflush(stdout);
  lock.unlock();
  finder = nullptr;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!ReadSettings(argc, argv, &settings)) {
    std::fprintf(stderr,
                 "usage: locatorpeer find INTERVAL|wait|wait-installer [--port N] [--version N] "
                 "[--count N] [--time MS] [--in-sink cancel|release]\n");
    return 2;
  }
  win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED);
  const int status = Run(settings);
  win::CoUninitialize();
  return status;
}
