// A small program the process tests start: each command does one thing another process can see.
//   exit CODE                      ends with CODE (through ExitProcess)
//   wait EVENT                     waits for a named event, then ends with 0
//   signal EVENT...                sets named events, then ends with 0
//   await EVENT READY              makes the named event EVENT, sets READY, and ends with 0 once
//                                  EVENT is set (1 after 10 seconds)
//   hold MUTEX READY               takes a named mutex, sets READY, then sleeps until killed
//   window TITLE READY ANSWER      makes a top-level window, sets READY and pumps messages; the
//                                  window answers WM_QUERYENDSESSION with ANSWER and ends the
//                                  program with 5 when closed
//   report FILE                    writes VRNL_MACHINE, the host folder, its program's Windows path
//                                  and its arguments to FILE
//   append FILE TEXT               adds the line TEXT to FILE
//   no-machine                     makes calls that need the machine, printing each one's name
//                                  and last error (run without a machine root)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/find_file.h"
#include "platform/win/handle_table.h"
#include "platform/win/library.h"
#include "platform/win/message.h"
#include "platform/win/process.h"
#include "platform/win/registry.h"
#include "platform/win/sync.h"
#include "platform/win/system_info.h"
#include "platform/win/thread.h"
#include "platform/win/volumes.h"
#include "platform/win/waitable.h"
#include "platform/win/window.h"
#include "platform/win/wnet.h"

namespace {

win::LRESULT answer = 0;

win::LRESULT TopProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  if (message == win::WM_QUERYENDSESSION)
    return answer;
  if (message == win::WM_DESTROY) {
    win::PostQuitMessage(5);
    return 0;
  }
  return win::DefWindowProc(hwnd, message, wparam, lparam);
}

// Each call that needs the machine, with whether it failed.
void CallWithoutMachine() {
  auto report = [](const char* name, bool failed) {
    std::printf("%s %s %u\n", name, failed ? "failed" : "succeeded",
                static_cast<unsigned>(win::GetLastError()));
  };
  char buffer[256];
  win::DWORD size = sizeof buffer;
  win::WIN32_FIND_DATA found;
  win::HKEY key = nullptr;
  report("CreateFile",
         win::CreateFile("C:\\boot.ini", win::GENERIC_READ, 0, nullptr, win::OPEN_EXISTING, 0,
                         nullptr) == win::INVALID_HANDLE_VALUE);
  report("FindFirstFile", win::FindFirstFile("C:\\*", &found) == win::INVALID_HANDLE_VALUE);
  report("GetFileAttributes", win::GetFileAttributes("C:\\") == win::INVALID_FILE_ATTRIBUTES);
  report("CreateDirectory", !win::CreateDirectory("C:\\new", nullptr));
  report("GetDriveType", win::GetDriveType("C:\\") == win::DRIVE_UNKNOWN);
  report("GetVolumeInformation", !win::GetVolumeInformation("C:\\", buffer, sizeof buffer, nullptr,
                                                            nullptr, nullptr, nullptr, 0));
  report("GetLogicalDrives", win::GetLogicalDrives() == 0);
  report("RegOpenKeyEx",
         win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, "Software", 0, win::KEY_READ, &key) != 0);
  report("GetComputerName", !win::GetComputerName(buffer, &size));
  size = sizeof buffer;
  report("GetUserName", !win::GetUserName(buffer, &size));
  size = sizeof buffer;
  report("WNetGetConnection", win::WNetGetConnection("X:", buffer, &size) != 0);
}

int Signal(const char* name) {
  win::HANDLE event = win::OpenEvent(win::EVENT_MODIFY_STATE, win::FALSE, name);
  return event && win::SetEvent(event) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "exit" && argc > 2)
    win::ExitProcess(static_cast<win::UINT>(std::strtoul(argv[2], nullptr, 10)));
  if (command == "wait" && argc > 2) {
    win::HANDLE event = win::OpenEvent(win::SYNCHRONIZE, win::FALSE, argv[2]);
    return event && win::WaitForSingleObject(event, 10000) == win::WAIT_OBJECT_0 ? 0 : 1;
  }
  if (command == "await" && argc > 3) {
    win::HANDLE event = win::CreateEvent(nullptr, win::FALSE, win::FALSE, argv[2]);
    if (!event || Signal(argv[3]) != 0)
      return 1;
    return win::WaitForSingleObject(event, 10000) == win::WAIT_OBJECT_0 ? 0 : 1;
  }
  if (command == "signal") {
    int result = 0;
    for (int i = 2; i < argc; ++i)
      result |= Signal(argv[i]);
    return result;
  }
  if (command == "hold" && argc > 3) {
    win::HANDLE mutex = win::CreateMutex(nullptr, win::TRUE, argv[2]);
    if (!mutex || Signal(argv[3]) != 0)
      return 1;
    win::Sleep(60000);
    return 0;
  }
  if (command == "window" && argc > 4) {
    answer = std::atoi(argv[4]);
    win::WNDCLASS window_class{};
    window_class.lpfnWndProc = TopProc;
    window_class.lpszClassName = "VrnlTestTop";
    win::RegisterClass(&window_class);
    win::HWND hwnd = win::CreateWindowEx(0, "VrnlTestTop", argv[2], 0, 0, 0, 0, 0, nullptr, nullptr,
                                         nullptr, nullptr);
    if (!hwnd || Signal(argv[3]) != 0)
      return 1;
    win::MSG msg;
    while (win::GetMessage(&msg, nullptr, 0, 0))
      win::DispatchMessage(&msg);
    return static_cast<int>(msg.wParam);
  }
  if (command == "report" && argc > 2) {
    std::ofstream out(argv[2]);
    const char* machine = std::getenv("VRNL_MACHINE");
    char folder[4096] = {};
    char image[win::MAX_PATH] = {};
    win::GetModuleFileName(nullptr, image, win::MAX_PATH);
    out << (machine ? machine : "") << '\n'
        << (getcwd(folder, sizeof folder) ? folder : "") << '\n'
        << image << '\n';
    for (int i = 3; i < argc; ++i)
      out << argv[i] << '\n';
    return 0;
  }
  if (command == "no-machine") {
    CallWithoutMachine();
    return 0;
  }
  if (command == "append" && argc > 3) {
    std::ofstream(argv[2], std::ios::app) << argv[3] << '\n';
    return 0;
  }
  return 2;
}
