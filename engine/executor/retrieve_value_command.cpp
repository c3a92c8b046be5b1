/*
 * Picks the storer that fits the kind of path, asks it for the value's text and hands that text
 * back as the command's result. Whether the command may run is settled once, in the constructor;
 * Execute then checks that answer, the executor and the storer before asking. Every run, answered
 * or not, sets a result, a message and a report.
 */
#include "engine/executor/retrieve_value_command.h"

#include "engine/executor/environment_storer.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/ini_storer.h"
#include "engine/executor/registry_storer.h"
#include "engine/storage/engine_strings.h"
#include "engine/storage/value_path.h"
#include "shared/paths/environment_path.h"
#include "shared/paths/ini_path.h"
#include "shared/paths/registry_path.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr win::UINT kRetrieved = 9536;
constexpr win::UINT kNotRetrieved = 9807;

// The path test comes first and applies to both sources. The side matters only for the captured
// data, so a live read stays enabled on the source side, and a null executor passes here because
// Execute checks it again.
bool IsEnabledFor(ExecutorThread* executor, const std::string& key_path, bool from_catalog) {
  if (!ValuePath::IsValuePath(ValuePath(key_path)))
    return false;
  return !(from_catalog && executor && executor->GetFlag(ExecutorThread::kSourceSide));
}

}  // namespace

RetrieveValueCommand::RetrieveValueCommand(ExecutorThread* executor,
                                           const std::string& key_path,
                                           const std::string& value_name,
                                           bool from_catalog)
    : ExecutorReturnStringCommand(executor, IsEnabledFor(executor, key_path, from_catalog)),
      key_path_(key_path),
      value_name_(value_name),
      from_catalog_(from_catalog) {}

bool RetrieveValueCommand::Execute() {
  // Set first, so that each way out without an answer leaves an empty text rather than an earlier
  // result.
  SetResult(std::string());
  bool retrieved = false;
  ExecutorThread* executor = GetExecutor();
  if (IsEnabled() && executor) {
    const StatusPtr status = GetStatus();
    switch (ValuePath(key_path_).GetKind()) {
      case ValuePath::kRegistry:
        // An empty value name is let through here, unlike in the other two cases, because a
        // registry key can hold an unnamed default value.
        if (RegistryStorer* storer = executor->GetRegistryStorer()) {
          SetResult(
              storer->RetrieveValue(status, RegistryPath(key_path_), value_name_, from_catalog_));
          // Means that the storer was asked, not that the value was found.
          retrieved = true;
        }
        break;
      case ValuePath::kIni:
        if (IniStorer* storer = executor->GetIniStorer(); storer && !value_name_.empty()) {
          SetResult(storer->RetrieveValue(status, IniPath(key_path_), value_name_, from_catalog_));
          retrieved = true;
        }
        break;
      case ValuePath::kEnvironment:
        if (EnvironmentStorer* storer = executor->GetEnvironmentStorer();
            storer && !value_name_.empty()) {
          SetResult(storer->RetrieveValue(status, EnvironmentPath(key_path_, ""), value_name_,
                                          from_catalog_));
          retrieved = true;
        }
        break;
      default:
        break;
    }
  }
  SetMessage(FormatString(LoadEngineString(retrieved ? kRetrieved : kNotRetrieved).c_str(),
                          key_path_.c_str(), value_name_.c_str()));
  ReportResult(retrieved);
  return retrieved;
}
