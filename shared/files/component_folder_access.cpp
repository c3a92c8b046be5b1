#include "shared/files/component_folder_access.h"

#include <string>

#include "platform/com/runtime.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/library.h"
#include "shared/errors/string_utility.h"
#include "shared/files/shell_access.h"
#include "shared/paths/folder_iterator.h"

namespace Talvora {
namespace {

constexpr char kToolName[] = "regsvr32.exe";

// Server libraries: Windows's two kinds and the platform's own, whatever their case.
bool IsServerLibrary(const FilePath& file) {
  const std::string extension = StringUtility::ToLower(file.GetExtension());
  return extension == "dll" || extension == "ocx" || extension == "so";
}

bool Exists(const FilePath& path) {
  return FolderIterator(path, false).IsValid();
}

}  // namespace

ComponentFolderAccess::ComponentFolderAccess(const FilePath& folder) : folder_(folder) {}

ComponentFolderAccess::~ComponentFolderAccess() = default;

bool ComponentFolderAccess::Register(bool unregister, int mode) {
  if (!Exists(folder_)) {
    last_error_ = win::GetLastError();
    return false;
  }
  bool result = true;
  last_error_ = win::ERROR_SUCCESS;
  for (FolderIterator entry(folder_); entry.IsValid(); ++entry) {
    if (entry->GetFindData().dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY)
      continue;
    const FilePath library = entry->GetFilePath();
    if (!IsServerLibrary(library))
      continue;
    bool handled = false;
    if (mode == kRegistrationTool)
      handled = RegisterWithTool(library, unregister);
    else if (mode == kInProcess)
      handled = RegisterInProcess(library, unregister);
    else
      last_error_ = win::ERROR_INVALID_PARAMETER;
    result = result && handled;
  }
  return result;
}

bool ComponentFolderAccess::RegisterInProcess(const FilePath& library, bool unregister) {
  FilePath short_path = library;
  short_path.ConvertNames(false);
  win::HMODULE module = win::LoadLibraryEx(short_path.GetString().c_str(), nullptr,
                                           win::LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) {
    last_error_ = win::GetLastError();
    return false;
  }
  auto entry = reinterpret_cast<win::DllRegisterServerFunction>(
      win::GetProcAddress(module, unregister ? "DllUnregisterServer" : "DllRegisterServer"));
  bool handled = false;
  if (entry) {
    handled = win::SUCCEEDED(entry());
    if (!handled)
      last_error_ = win::ERROR_UNKNOWN_COMPONENT;
  }
  win::FreeLibrary(module);
  return handled;
}

bool ComponentFolderAccess::RegisterWithTool(const FilePath& library, bool unregister) {
  const FilePath tool = FindRegistrationTool();
  if (tool.IsEmpty()) {
    last_error_ = win::GetLastError();
    return false;
  }
  std::string arguments = unregister ? "/u " : "";
  arguments += "/s \"" + library.GetString() + "\"";
  ShellAccess shell(tool, arguments);
  if (!shell.Execute()) {
    last_error_ = win::GetLastError();
    return false;
  }
  shell.Wait();
  // The tool tells a library that did not load or register by its exit code.
  if (shell.GetExitCode() != 0) {
    last_error_ = win::ERROR_UNKNOWN_COMPONENT;
    return false;
  }
  return true;
}

FilePath ComponentFolderAccess::FindRegistrationTool() {
  const FilePath beside_program(FilePath::GetModuleFileName(nullptr).GetParent(), kToolName);
  if (Exists(beside_program))
    return beside_program;
  const FilePath in_system(FilePath::GetSystemDirectory(), kToolName);
  if (Exists(in_system))
    return in_system;
  return FilePath();
}

}  // namespace Talvora
