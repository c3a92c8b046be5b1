// kyvengine: creates the engine on the machine root it runs on (VRNL_MACHINE), hands its
// arguments to the engine's command line and shows the engine's progress. With nobody at the
// screen, the engine's questions take their default answers, which are printed at the end. Exit
// status: 0 success, 1 failure, 2 bad command line. Ctrl+C cancels and waits for the engine to
// stop. The connection password never stays in the process's command line.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/module/kyv_engine_interfaces.h"
#include "platform/com/bstr.h"
#include "platform/com/event_sink.h"
#include "platform/com/runtime.h"
#include "platform/machine/machine_root.h"
#include "platform/res/resource.h"
#include "platform/ui/gui.h"
#include "platform/ui/responder.h"
#include "platform/win/library.h"
#include "shared/errors/system_error.h"
#include "tools/kyvengine/command_line_text.h"
#include "tools/kyvengine/engine_access.h"
#include "tools/kyvengine/password_argument.h"
#include "tools/kyvengine/progress_printer.h"

namespace {

constexpr win::UINT kUsageText = 9200;
constexpr int kSucceeded = 0;
constexpr int kFailed = 1;
constexpr int kBadCommandLine = 2;
// What the Ctrl+C handler tells the cancelling thread.
constexpr char kInterrupt = 'c';
constexpr char kDone = 'd';

int interrupt_pipe[2] = {-1, -1};

void OnInterrupt(int) {
  const char interrupt = kInterrupt;
  [[maybe_unused]] const ssize_t written = ::write(interrupt_pipe[1], &interrupt, 1);
}

// The usage text of the engine's resource library, which lies beside the engine.
std::string UsageText() {
  const std::filesystem::path library =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Components" /
      "KYVEngineResource.so";
  win::HMODULE module = win::LoadLibrary(("Z:" + library.string()).c_str());
  using InstanceFunction = win::HINSTANCE (*)();
  auto instance = module ? reinterpret_cast<InstanceFunction>(
                               win::GetProcAddress(module, "KYVEngineResourceInstance"))
                         : nullptr;
  if (!instance)
    return std::string();
  return win::LoadStringText(instance(), kUsageText).value_or(std::string());
}

std::string StatusText(ITalvoraStatus* status) {
  win::UniqueBstr text;
  status->get_StatusText(text.ReleaseAndGetAddressOf());
  return win::BstrToAnsi(text.Get()).value_or(std::string());
}

// Cancels the status on each Ctrl+C until the run is done.
void CancelOnInterrupt(ITalvoraStatus* status) {
  char message = 0;
  while (::read(interrupt_pipe[0], &message, 1) == 1 && message == kInterrupt) {
    std::fprintf(stderr, "\nkyvengine: cancelling, waiting for the engine to stop\n");
    status->put_Cancelled(1);
  }
}

// The questions the engine asked while nobody was at the screen, with the answer they got.
void PrintUnattendedAnswers() {
  if (!ui::IsUnattended())
    return;
  static const char* const kAnswers[] = {"-",     "OK",     "Cancel", "Abort",
                                         "Retry", "Ignore", "Yes",    "No"};
  for (const ui::ShownWindow& shown : ui::Responder::Instance().Shown()) {
    if (!shown.message_box)
      continue;
    const bool known =
        shown.answer >= 0 && shown.answer < static_cast<win::INT_PTR>(std::size(kAnswers));
    std::printf("kyvengine: answered %s: %s\n", known ? kAnswers[shown.answer] : "-",
                shown.text.c_str());
  }
}

int Run(const std::vector<std::string>& arguments) {
  win::ComPtr<IKYVEngine> engine;
  win::HRESULT hr = CreateEngine(IKYVEngine::kIid, engine.ReleaseAndGetVoidAddressOf());
  if (win::FAILED(hr)) {
    std::printf("kyvengine: the engine cannot be created on this machine (0x%08X)\n",
                static_cast<unsigned>(hr));
    return kFailed;
  }
  win::ComPtr<win::IUnknown> unknown;
  win::ComPtr<ITalvoraStatus> status;
  if (win::SUCCEEDED(engine->get_Status(unknown.ReleaseAndGetAddressOf())))
    unknown->QueryInterface(ITalvoraStatus::kIid, status.ReleaseAndGetVoidAddressOf());
  if (!status) {
    std::printf("kyvengine: the engine has no status object\n");
    return kFailed;
  }

  ProgressPrinter printer(status, stdout, ::isatty(STDOUT_FILENO) != 0);
  win::ComPtr<win::EventSink> sink = win::EventSink::Create(
      _ITalvoraStatusEvents::kIid, [&](win::DISPID id, win::DISPPARAMS*) { printer.OnEvent(id); });
  win::DWORD cookie = 0;
  const bool advised = win::SUCCEEDED(
      win::AdviseSink(status.Get(), sink.Get(), _ITalvoraStatusEvents::kIid, &cookie));

  std::thread canceller(CancelOnInterrupt, status.Get());
  const win::UniqueBstr line(win::AnsiToBstr(JoinArguments(arguments)));
  win::LONG result = 0;
  hr = engine->DoCommand(line.Get(), &result);
  const char done = kDone;
  [[maybe_unused]] const ssize_t written = ::write(interrupt_pipe[1], &done, 1);
  canceller.join();
  if (advised)
    win::UnadviseSink(status.Get(), _ITalvoraStatusEvents::kIid, cookie);
  printer.Close();
  PrintUnattendedAnswers();

  if (hr == win::E_INVALIDARG) {
    const std::string error = StatusText(status.Get());
    std::printf("kyvengine: invalid command line: %s\n",
                error.empty() ? "a switch or its value is not valid" : error.c_str());
    std::printf("%s\n", UsageText().c_str());
    return kBadCommandLine;
  }
  if (AsksForHelp(arguments)) {
    std::printf("%s\n", UsageText().c_str());
    return kSucceeded;
  }
  if (result == 1) {
    std::printf("kyvengine: finished successfully\n");
    return kSucceeded;
  }
  win::LONG error = 0;
  status->get_ErrorCode(&error);
  if (error == 0) {
    win::LONG cancelled = 0;
    status->get_Cancelled(&cancelled);
    std::printf("kyvengine: failed: %s\n",
                cancelled ? "cancelled" : "the command line asks for nothing to run");
    return kFailed;
  }
  // The engine leaves a text of its own for a failure that has one, such as a refused connection.
  std::string text = StatusText(status.Get());
  if (text.empty())
    text = SystemError(static_cast<win::DWORD>(error)).Message();
  // A system text ends with the blank its line ending became.
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  std::printf("kyvengine: failed: error %ld: %s\n", static_cast<long>(error), text.c_str());
  return kFailed;
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, so that the password is in the process list for as short a time as can be.
  const PasswordArguments taken = TakePasswordArguments(argc, argv, stdin);
  if (taken.error) {
    std::printf("kyvengine: %s\n", taken.error->c_str());
    return kBadCommandLine;
  }
  const std::vector<std::string>& arguments = taken.arguments;
  try {
    machine::CurrentRoot();
  } catch (const machine::MachineError& error) {
    std::printf("kyvengine: %s\n", error.what());
    return kBadCommandLine;
  }
  if (::pipe(interrupt_pipe) != 0) {
    std::perror("kyvengine");
    return kFailed;
  }
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  ::sigaction(SIGINT, &action, nullptr);
  // The engine draws file icons: the GUI layer runs on a thread of its own, out of sight.
  std::thread([] { ui::EnsureGui(); }).join();
  int status = kFailed;
  if (win::SUCCEEDED(win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED))) {
    status = Run(arguments);
    win::CoUninitialize();
  } else {
    std::printf("kyvengine: COM cannot be started\n");
  }
  // Ended before the statics go, which the GUI thread could otherwise still be using.
  ui::EndGui();
  return status;
}
