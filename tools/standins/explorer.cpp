// The shell of a machine ("explorer.exe"). On its start it runs the items of the common and the
// user's Startup folders, as the shell does when a user logs on: a shortcut by its target and
// arguments, any other file as a program. Then it keeps a top-level window that agrees to end
// the session and ends the program when the session ends or the window is closed. It also ends
// once its machine root is gone, so that a machine a test threw away leaves no shell behind.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/shell/link_support.h"
#include "platform/shell/shell_link_data.h"
#include "platform/win/files.h"
#include "platform/win/find_file.h"
#include "platform/win/handle_table.h"
#include "platform/win/message.h"
#include "platform/win/path_resolver.h"
#include "platform/win/process.h"
#include "platform/win/shell_folders.h"
#include "platform/win/window.h"

namespace {

constexpr char kWindowClass[] = "Progman";
constexpr win::UINT_PTR kMachineCheckTimer = 1;
constexpr win::UINT kMachineCheckPeriodMs = 2000;

bool EndsWithNoCase(const std::string& text, const std::string& end) {
  if (text.size() < end.size())
    return false;
  for (std::size_t i = 0; i < end.size(); ++i) {
    const char a = text[text.size() - end.size() + i];
    if ((a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) != end[i])
      return false;
  }
  return true;
}

// The command line a Startup item runs; empty for a shortcut without a target.
std::string CommandOf(const std::string& item) {
  if (!EndsWithNoCase(item, ".lnk"))
    return "\"" + item + "\"";
  std::vector<std::uint8_t> bytes;
  if (win::FAILED(win::ReadWholeFile(item, 0, bytes)))
    return std::string();
  const auto link = win::ParseShellLink(bytes);
  if (!link)
    return std::string();
  std::string target = win::ShellLinkTargetPath(*link);
  if (target.empty() && link->relative_path)
    target = *link->relative_path;
  if (target.empty())
    return std::string();
  std::string command = "\"" + target + "\"";
  if (link->arguments && !link->arguments->empty())
    command += " " + *link->arguments;
  return command;
}

void Start(std::string command) {
  win::PROCESS_INFORMATION info{};
  win::STARTUPINFO startup{};
  startup.cb = sizeof startup;
  if (!win::CreateProcess(nullptr, command.data(), nullptr, nullptr, win::FALSE, 0, nullptr,
                          nullptr, &startup, &info))
    return;
  win::CloseHandle(info.hThread);
  win::CloseHandle(info.hProcess);
}

void RunStartupItems(int csidl) {
  char folder[win::MAX_PATH] = {};
  if (!win::SHGetSpecialFolderPath(nullptr, folder, csidl, win::FALSE))
    return;
  win::WIN32_FIND_DATA found{};
  win::HANDLE find = win::FindFirstFile((std::string(folder) + "\\*").c_str(), &found);
  if (find == win::INVALID_HANDLE_VALUE)
    return;
  do {
    if (found.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY)
      continue;
    const std::string command = CommandOf(std::string(folder) + "\\" + found.cFileName);
    if (!command.empty())
      Start(command);
  } while (win::FindNextFile(find, &found));
  win::FindClose(find);
}

win::LRESULT ShellProc(win::HWND window,
                       win::UINT message,
                       win::WPARAM wparam,
                       win::LPARAM lparam) {
  switch (message) {
    case win::WM_QUERYENDSESSION:
      return win::TRUE;
    case win::WM_ENDSESSION:
      if (wparam)
        win::PostQuitMessage(0);
      return 0;
    case win::WM_TIMER: {
      const std::filesystem::path* root = win::MachineRoot();
      std::error_code ec;
      if (wparam == kMachineCheckTimer && (!root || !std::filesystem::exists(*root, ec)))
        win::PostQuitMessage(0);
      return 0;
    }
    case win::WM_DESTROY:
      win::PostQuitMessage(0);
      return 0;
    default:
      return win::DefWindowProc(window, message, wparam, lparam);
  }
}

}  // namespace

int main() {
  RunStartupItems(win::CSIDL_COMMON_STARTUP);
  RunStartupItems(win::CSIDL_STARTUP);
  win::WNDCLASS window_class{};
  window_class.lpfnWndProc = ShellProc;
  window_class.lpszClassName = kWindowClass;
  win::RegisterClass(&window_class);
  const win::HWND window = win::CreateWindowEx(0, kWindowClass, "Program Manager", 0, 0, 0, 0, 0,
                                               nullptr, nullptr, nullptr, nullptr);
  if (!window)
    return 1;
  win::SetTimer(window, kMachineCheckTimer, kMachineCheckPeriodMs, nullptr);
  win::MSG msg;
  while (win::GetMessage(&msg, nullptr, 0, 0) > 0)
    win::DispatchMessage(&msg);
  return 0;
}
