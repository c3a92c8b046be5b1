#include "shared/files/shell_access.h"

#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/library.h"
#include "platform/win/process.h"
#include "platform/win/waitable.h"

namespace {

// The calling form of an extension library's functions.
using ExtensionFunction = int (*)(const char*);

FilePath ShortForm(const FilePath& path) {
  FilePath converted = path;
  converted.ConvertNames(false);
  return converted;
}

}  // namespace

const char ShellAccess::kSetCurrentUserKey[] = "SetCurrentUserKey";

ShellAccess::ShellAccess(const FilePath& program, const std::string& arguments)
    : path_(ShortForm(program)), arguments_(arguments) {}

ShellAccess::ShellAccess(const FilePath& library,
                         const std::string& function,
                         const std::string& argument)
    : path_(ShortForm(library)), function_(function), arguments_(argument) {}

ShellAccess::~ShellAccess() {
  if (!function_.empty())
    FreeModule();
  else
    CloseProcess();
}

void ShellAccess::SetArguments(const std::string& arguments) {
  arguments_ = arguments;
}

void ShellAccess::SetFunction(const std::string& function, const std::string& argument) {
  function_ = function;
  arguments_ = argument;
}

bool ShellAccess::Execute() {
  if (function_.empty())
    return StartProgram();
  if (!LoadModule())
    return false;
  CallFunction();
  return true;
}

bool ShellAccess::LoadModule() {
  if (!module_)
    module_ = win::LoadLibrary(path_.GetString().c_str());
  return module_ != nullptr;
}

bool ShellAccess::CallFunction() {
  auto function =
      reinterpret_cast<ExtensionFunction>(win::GetProcAddress(module_, function_.c_str()));
  if (!function)
    return false;
  result_ = static_cast<win::DWORD>(function(arguments_.c_str()));
  return true;
}

void ShellAccess::FreeModule() {
  if (module_)
    win::FreeLibrary(module_);
  module_ = nullptr;
}

bool ShellAccess::StartProgram() {
  std::string folder;
  std::string command_line;
  if (path_.HasRemainder()) {
    folder = path_.GetParent().GetString();
    command_line = path_.GetLastComponent();
  } else {
    command_line = path_.GetString();
  }
  if (!arguments_.empty())
    command_line += " " + arguments_;
  win::STARTUPINFO startup{};
  startup.cb = sizeof(startup);
  win::PROCESS_INFORMATION information{};
  CloseProcess();
  if (!win::CreateProcess(path_.GetString().c_str(), command_line.data(), nullptr, nullptr,
                          win::FALSE, 0, nullptr, folder.empty() ? nullptr : folder.c_str(),
                          &startup, &information))
    return false;
  win::CloseHandle(information.hThread);
  process_ = information.hProcess;
  return true;
}

bool ShellAccess::ReadExitCode() {
  win::DWORD code = 0;
  if (!process_ || !win::GetExitCodeProcess(process_, &code))
    return false;
  result_ = code;
  return true;
}

void ShellAccess::CloseProcess() {
  if (process_)
    win::CloseHandle(process_);
  process_ = nullptr;
}

void ShellAccess::Wait() {
  while (!IsFinished()) {
    win::WaitForSingleObject(process_, win::INFINITE);
    if (ReadExitCode() && result_ != win::STILL_ACTIVE)
      CloseProcess();
  }
}

bool ShellAccess::IsFinished() {
  return !process_ || win::WaitForSingleObject(process_, 1) == win::WAIT_OBJECT_0;
}

bool ShellAccess::ExitWithCode() {
  if (process_ && !ReadExitCode())
    return false;
  win::ExitProcess(result_);
}

bool ShellAccess::Terminate() {
  if (!ReadExitCode())
    return false;
  bool ended = win::TerminateProcess(process_, result_) != 0;
  CloseProcess();
  return ended;
}

win::DWORD ShellAccess::GetExitCode() {
  if (function_.empty() && process_ && IsFinished() && ReadExitCode())
    CloseProcess();
  return result_;
}
