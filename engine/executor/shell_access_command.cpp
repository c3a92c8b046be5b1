/*
 * Runs what the script asks to execute, either as a program or as a function in an extension
 * library; "::" in the command decides which. For an extension, the key of the current user is
 * worked out once, and up to two places are tried for the library. In each, the library is given
 * the key before the wanted function is called. Execute reports one outcome for the whole attempt.
 */
#include "engine/executor/shell_access_command.h"

#include "engine/executor/executor_thread.h"
#include "engine/executor/registry_storer.h"
#include "engine/storage/storage.h"
#include "shared/files/shell_access.h"
#include "shared/paths/file_path.h"
#include "shared/paths/install_path.h"
#include "shared/paths/registry_path.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr win::UINT kExecutedString = 9571;
constexpr win::UINT kNotExecutedString = 9572;

constexpr char kFunctionSeparator[] = "::";

bool IsAbsolute(const FilePath& path) {
  return path.GetKind() == FilePath::kDriveAbsolute || path.GetKind() == FilePath::kUNC;
}

}  // namespace

ShellAccessCommand::ShellAccessCommand(ExecutorThread* executor,
                                       std::string command,
                                       std::string parameters,
                                       bool wait)
    : ExecutorCommand(executor, !command.empty()),
      command_(std::move(command)),
      parameters_(std::move(parameters)),
      wait_(wait) {}

bool ShellAccessCommand::Execute() {
  if (command_.empty())
    return false;
  bool done = false;
  if (IsEnabled()) {
    Storage* storage = GetExecutor() ? GetExecutor()->GetStorage() : nullptr;
    // The flush comes before any outside code is started.
    if (storage && storage->IsOpenForReading())
      storage->Flush();
    // For "tools.dll::Run" the separator is found at 9, giving the library "tools.dll" and, from 9
    // + 2, the function "Run". sizeof counts the terminating zero, hence the - 1. The single colon
    // of a drive path does not match.
    const std::size_t separator = command_.find(kFunctionSeparator);
    done = separator == std::string::npos
               ? StartProgram()
               : CallExtension(command_.substr(0, separator),
                               command_.substr(separator + sizeof(kFunctionSeparator) - 1));
  }
  SetMessage(FormatString(done ? kExecutedString : kNotExecutedString, command_.c_str(),
                          parameters_.c_str()));
  ReportResult(done);
  return done;
}

bool ShellAccessCommand::StartProgram() {
  ShellAccess program(FilePath(command_), parameters_);
  if (!program.Execute())
    return false;
  // The result tells that the program started; how it ended does not change it.
  if (wait_)
    program.Wait();
  return true;
}

bool ShellAccessCommand::CallExtension(const std::string& library, const std::string& function) {
  // A library without a function name would be started as a program.
  if (function.empty())
    return false;
  const FilePath given(library);
  const std::string first =
      IsAbsolute(given)
          ? library
          : FilePath(FilePath(FilePath(InstallPath::GetInstance().GetPath()), kExtensionsFolder),
                     library)
                .GetString();
  const std::string user_key = GetUserKey();
  // The second attempt uses the library as the script gave it. It follows any failure of the
  // first, in loading or in the call, and is left out for an absolute path, where both would be
  // the same.
  return CallExtensionAt(first, function, user_key) ||
         (first != library && CallExtensionAt(library, function, user_key));
}

bool ShellAccessCommand::CallExtensionAt(const std::string& library,
                                         const std::string& function,
                                         const std::string& user_key) {
  ShellAccess extension(FilePath(library), ShellAccess::kSetCurrentUserKey, user_key);
  if (!extension.Execute())
    return false;
  // The same object is used for both calls, so the function runs in the library that has just
  // received the user key.
  extension.SetFunction(function, parameters_);
  return extension.CallFunction();
}

std::string ShellAccessCommand::GetUserKey() const {
  RegistryPath key("HKCU");
  // Without an executor or a registry storer the key stays plain HKCU.
  if (GetExecutor() && GetExecutor()->GetRegistryStorer())
    GetExecutor()->GetRegistryStorer()->MapCurrentUserPath(key);
  return key.GetString();
}
