// winmachine run DIR COMMAND-LINE [--timeout SECONDS]: starts a program of the machine as Windows
// starts it (a self-extracting file runs its shell) and waits for it; the exit status is the
// program's exit code. A program still running after the timeout is ended and the status is 124.
#include <cstdio>
#include <string>

#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/process.h"
#include "platform/win/waitable.h"
#include "tools/winmachine/commands.h"

namespace winmachine {

namespace {

constexpr int kTimedOut = 124;

win::DWORD ParseTimeout(const std::string& text) {
  std::size_t used = 0;
  unsigned long seconds = 0;
  try {
    seconds = std::stoul(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || used == 0 || seconds == 0 || seconds > 86400)
    throw UsageError("the timeout is a number of seconds from 1 to 86400: " + text);
  return static_cast<win::DWORD>(seconds * 1000);
}

}  // namespace

int RunRun(const Arguments& args) {
  win::DWORD timeout = win::INFINITE;
  if (args.size() == 4 && args[2] == "--timeout")
    timeout = ParseTimeout(args[3]);
  else if (args.size() != 2)
    throw UsageError("expected the machine folder and a command line, then --timeout SECONDS");
  UseMachine(args[0]);
  std::string command = ToAnsi(args[1]);
  win::STARTUPINFO startup{};
  startup.cb = sizeof startup;
  win::PROCESS_INFORMATION process{};
  if (!win::CreateProcess(nullptr, command.data(), nullptr, nullptr, win::FALSE, 0, nullptr,
                          nullptr, &startup, &process)) {
    std::fprintf(stderr, "winmachine run: cannot start %s: error %lu\n", args[1].c_str(),
                 static_cast<unsigned long>(win::GetLastError()));
    return 1;
  }
  win::CloseHandle(process.hThread);
  int status = 0;
  if (win::WaitForSingleObject(process.hProcess, timeout) != win::WAIT_OBJECT_0) {
    std::fprintf(stderr, "winmachine run: %s still runs after the timeout; ended\n",
                 args[1].c_str());
    win::TerminateProcess(process.hProcess, 1);
    win::WaitForSingleObject(process.hProcess, win::INFINITE);
    status = kTimedOut;
  } else {
    win::DWORD code = 0;
    win::GetExitCodeProcess(process.hProcess, &code);
    status = static_cast<int>(code & 0xFF);
  }
  win::CloseHandle(process.hProcess);
  return status;
}

}  // namespace winmachine
