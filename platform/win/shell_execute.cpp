#include "platform/win/shell_execute.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/machine/machine_root.h"
#include "platform/win/environment.h"
#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/handle_table.h"
#include "platform/win/path_resolver.h"
#include "platform/win/process.h"
#include "platform/win/registry.h"
#include "platform/win/registry_values.h"

namespace win {
namespace {

bool IsProgramExtension(const std::string& extension) {
  for (const char* program : {"", ".exe", ".com", ".bat", ".cmd"}) {
    if (NamesEqual(extension, program))
      return true;
  }
  return false;
}

std::string ExtensionOf(const std::string& path) {
  auto slash = path.find_last_of("\\/");
  auto dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return {};
  return path.substr(dot);
}

std::string Expanded(const std::string& text) {
  DWORD size = ExpandEnvironmentStrings(text.c_str(), nullptr, 0);
  if (size == 0)
    return text;
  std::string expanded(size, '\0');
  size = ExpandEnvironmentStrings(text.c_str(), expanded.data(), size);
  expanded.resize(size > 0 ? size - 1 : 0);
  return expanded;
}

// The command HKEY_CLASSES_ROOT gives for `verb` of documents with `extension`.
std::optional<std::string> AssociatedCommand(const std::string& extension,
                                             const std::string& verb) {
  std::vector<std::string> classes;
  if (auto program_id = ReadRegistryString(HKEY_CLASSES_ROOT, extension.c_str(), "");
      program_id && !program_id->empty())
    classes.push_back(*program_id);
  classes.push_back(extension);
  for (const auto& class_name : classes) {
    std::string key = class_name + "\\shell\\" + verb + "\\command";
    if (auto command = ReadRegistryString(HKEY_CLASSES_ROOT, key.c_str(), "");
        command && !command->empty())
      return Expanded(*command);
  }
  return std::nullopt;
}

// The command line with the document put in place of "%1" (or "%L"), the parameters in place of
// "%*"; a command without a place for the document gets it at its end.
std::string Substituted(const std::string& command,
                        const std::string& document,
                        const std::string& parameters) {
  std::string result;
  bool placed = false;
  for (std::size_t i = 0; i < command.size(); ++i) {
    if (command[i] == '%' && i + 1 < command.size()) {
      char code = command[i + 1];
      if (code == '1' || code == 'L' || code == 'l') {
        result += document;
        placed = true;
        ++i;
        continue;
      }
      if (code == '*') {
        result += parameters;
        ++i;
        continue;
      }
    }
    result += command[i];
  }
  if (!placed)
    result += " \"" + document + "\"";
  return result;
}

DWORD Run(const std::string& application,
          std::string command_line,
          const char* directory,
          HANDLE* process) {
  PROCESS_INFORMATION info{};
  STARTUPINFO startup{};
  startup.cb = sizeof startup;
  if (!CreateProcess(application.empty() ? nullptr : application.c_str(), command_line.data(),
                     nullptr, nullptr, FALSE, 0, nullptr, directory, &startup, &info))
    return GetLastError();
  CloseHandle(info.hThread);
  if (process)
    *process = info.hProcess;
  else
    CloseHandle(info.hProcess);
  return ERROR_SUCCESS;
}

DWORD Execute(const char* verb_text,
              const char* file_text,
              const char* parameters_text,
              const char* directory,
              HANDLE* process) {
  if (!file_text || !*file_text)
    return ERROR_FILE_NOT_FOUND;
  std::string verb = verb_text && *verb_text ? verb_text : "open";
  std::string file = file_text;
  std::string parameters = parameters_text ? parameters_text : "";
  std::string extension = ExtensionOf(file);
  try {
    if (NamesEqual(verb, "open") && IsProgramExtension(extension)) {
      std::string line = "\"" + file + "\"" + (parameters.empty() ? "" : " " + parameters);
      return Run({}, line, directory, process);
    }
    auto resolved = ResolvePath(file);
    if (!resolved)
      return GetLastError();
    if (!resolved->exists)
      return resolved->parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    auto command = AssociatedCommand(extension, verb);
    if (!command)
      return ERROR_NO_ASSOCIATION;
    return Run({}, Substituted(*command, resolved->windows.Text(), parameters), directory, process);
  } catch (const machine::MachineError&) {
    return ERROR_PATH_NOT_FOUND;
  }
}

INT_PTR ShellResult(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS:
      return 42;
    case ERROR_FILE_NOT_FOUND:
      return SE_ERR_FNF;
    case ERROR_PATH_NOT_FOUND:
      return SE_ERR_PNF;
    case ERROR_ACCESS_DENIED:
      return SE_ERR_ACCESSDENIED;
    case ERROR_BAD_EXE_FORMAT:
      return SE_ERR_BAD_FORMAT;
    case ERROR_NO_ASSOCIATION:
      return SE_ERR_NOASSOC;
    default:
      return SE_ERR_OOM;
  }
}

}  // namespace

HINSTANCE ShellExecute(HWND,
                       const char* verb,
                       const char* file,
                       const char* parameters,
                       const char* directory,
                       int) {
  DWORD error = Execute(verb, file, parameters, directory, nullptr);
  SetLastError(error);
  return reinterpret_cast<HINSTANCE>(ShellResult(error));
}

BOOL ShellExecuteEx(SHELLEXECUTEINFO* info) {
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->hProcess = nullptr;
  HANDLE* process = (info->fMask & SEE_MASK_NOCLOSEPROCESS) ? &info->hProcess : nullptr;
  DWORD error = Execute(info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory, process);
  info->hInstApp = reinterpret_cast<HINSTANCE>(ShellResult(error));
  SetLastError(error);
  return error == ERROR_SUCCESS ? TRUE : FALSE;
}

}  // namespace win
