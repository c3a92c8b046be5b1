// remotesetup: one side of a remote installation on the machine root VRNL_MACHINE names, where
// RemoteSetupImpl is registered.
//   remotesetup wait [options]
//   remotesetup connect ADDRESS LAUNCH-FILE COMMAND-LINE [options]
// Creates DynamicInstall through COM, prints "idle F" (IsFinished), starts the operation and
// prints "started|failed HR LAST-ERROR", then "state S E" for every StateUpdate until the
// finished state (4) (when the time is up it cancels first), and at the end "idle F" again.
// Options: --port N (default 2763), --version N (default 0x4000), --time MS (default 30000),
// --cancel-at S (Cancel once state S was reported), --again 1 (Connect once more while busy,
// printing "busy HR", and once more after the end, printing "again HR LAST-ERROR" and its states).
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "deploy/remotesetup/remote_setup_interfaces.h"
#include "platform/com/bstr.h"
#include "platform/com/event_sink.h"
#include "platform/com/runtime.h"
#include "platform/win/thread.h"

namespace {

struct Settings {
  std::string mode;
  std::string address;
  std::string launch_file;
  std::string command_line;
  int port = 2763;
  int version = 0x4000;
  int time_ms = 30000;
  int cancel_at = -1;
  bool again = false;
};

bool ReadSettings(int argc, char** argv, Settings* settings) {
  if (argc < 2)
    return false;
  settings->mode = argv[1];
  int next = 2;
  if (settings->mode == "connect") {
    if (argc < 5)
      return false;
    settings->address = argv[2];
    settings->launch_file = argv[3];
    settings->command_line = argv[4];
    next = 5;
  } else if (settings->mode != "wait") {
    return false;
  }
  for (int i = next; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const int value = static_cast<int>(std::strtol(argv[i + 1], nullptr, 0));
    if (name == "--port")
      settings->port = value;
    else if (name == "--version")
      settings->version = value;
    else if (name == "--time")
      settings->time_ms = value;
    else if (name == "--cancel-at")
      settings->cancel_at = value;
    else if (name == "--again")
      settings->again = value == 1;
    else
      return false;
  }
  return true;
}

// The states reported so far, as the sink receives them on the operation's thread.
class StateLog {
 public:
  void Add(win::LONG state, win::LONG error) {
    std::lock_guard lock(mutex_);
    std::printf("state %d %d\n", static_cast<int>(state), static_cast<int>(error));
    std::fflush(stdout);
    states_.push_back(state);
    changed_.notify_all();
  }
  // Waits until `count` finished states were reported or the time is up.
  bool WaitForFinished(int count, int time_ms) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(time_ms),
                             [&] { return Finished() >= count; });
  }

 private:
  int Finished() const {
    int count = 0;
    for (win::LONG state : states_)
      count += state == kInstallFinished ? 1 : 0;
    return count;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<win::LONG> states_;
};

win::HRESULT Start(IDynamicInstall* installer, const Settings& settings, win::LONG* last_error) {
  const auto port = static_cast<win::SHORT>(settings.port);
  if (settings.mode == "wait")
    return installer->Wait(port, settings.version, last_error);
  const win::UniqueBstr address(win::AnsiToBstr(settings.address));
  const win::UniqueBstr launch_file(win::AnsiToBstr(settings.launch_file));
  const win::UniqueBstr command_line(win::AnsiToBstr(settings.command_line));
  return installer->Connect(port, settings.version, address.Get(), launch_file.Get(),
                            command_line.Get(), last_error);
}

void PrintIdle(IDynamicInstall* installer) {
  win::LONG finished = -1;
  installer->IsFinished(&finished);
  std::printf("idle %d\n", static_cast<int>(finished));
  std::fflush(stdout);
}

// The finished state is reported just before the operation ends: waits (ten seconds at most)
// until the object is idle again.
void WaitUntilIdle(IDynamicInstall* installer) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  win::LONG finished = 0;
  while (installer->IsFinished(&finished) == win::S_OK && !finished &&
         std::chrono::steady_clock::now() < deadline)
    win::Sleep(10);
}

int Run(const Settings& settings) {
  win::ComPtr<IDynamicInstall> installer;
  win::HRESULT hr =
      win::CoCreateInstance(CLSID_DynamicInstall, nullptr, win::CLSCTX_INPROC_SERVER,
                            IDynamicInstall::kIid, installer.ReleaseAndGetVoidAddressOf());
  if (win::FAILED(hr)) {
    std::printf("failed create %x\n", static_cast<unsigned>(hr));
    return 1;
  }
  StateLog log;
  IDynamicInstall* raw = installer.Get();
  win::ComPtr<win::EventSink> sink = win::EventSink::Create(
      _IDynamicInstallEvents::kIid, [&](win::DISPID id, win::DISPPARAMS* params) {
        if (id != kStateUpdateEvent || !params || params->cArgs != 2)
          return;
        const win::LONG state = params->rgvarg[1].lVal;
        log.Add(state, params->rgvarg[0].lVal);
        if (state == settings.cancel_at)
          raw->Cancel();
      });
  win::DWORD cookie = 0;
  win::AdviseSink(raw, sink.Get(), _IDynamicInstallEvents::kIid, &cookie);
  PrintIdle(raw);
  win::LONG last_error = -1;
  hr = Start(raw, settings, &last_error);
  std::printf("%s %x %d\n", win::SUCCEEDED(hr) ? "started" : "failed", static_cast<unsigned>(hr),
              static_cast<int>(last_error));
  std::fflush(stdout);
  int finished_states = 0;
  if (win::SUCCEEDED(hr)) {
    if (settings.again) {
      win::LONG busy_error = -1;
      std::printf("busy %x\n", static_cast<unsigned>(Start(raw, settings, &busy_error)));
      std::fflush(stdout);
    }
    if (!log.WaitForFinished(++finished_states, settings.time_ms))
      raw->Cancel();
    WaitUntilIdle(raw);
  }
  PrintIdle(raw);
  if (settings.again) {
    last_error = -1;
    hr = Start(raw, settings, &last_error);
    std::printf("again %x %d\n", static_cast<unsigned>(hr), static_cast<int>(last_error));
    std::fflush(stdout);
    if (win::SUCCEEDED(hr) && !log.WaitForFinished(++finished_states, settings.time_ms))
      raw->Cancel();
    WaitUntilIdle(raw);
  }
  raw->Cancel();
  win::UnadviseSink(raw, _IDynamicInstallEvents::kIid, cookie);
  installer = nullptr;
  std::printf("done\n");
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!ReadSettings(argc, argv, &settings)) {
    std::fprintf(stderr,
                 "usage: remotesetup wait|connect ADDRESS LAUNCH-FILE COMMAND-LINE [--port N] "
                 "[--version N] [--time MS] [--cancel-at STATE] [--again 1]\n");
    return 2;
  }
  win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED);
  const int status = Run(settings);
  win::CoUninitialize();
  return status;
}
