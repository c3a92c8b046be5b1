#include "platform/win/environment.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/machine/machine_root.h"
#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/machine_environment.h"
#include "platform/win/string_buffer.h"

namespace win {
namespace {

struct Variable {
  std::string name;
  std::string value;
};

class ProcessEnvironment {
 public:
  static ProcessEnvironment& Get() {
    static ProcessEnvironment environment;
    return environment;
  }

  std::optional<std::string> Find(std::string_view name) {
    std::lock_guard lock(mutex_);
    Load();
    auto it = variables_.find(FoldName(name));
    if (it == variables_.end())
      return std::nullopt;
    return it->second.value;
  }

  void Set(std::string_view name, const char* value) {
    std::lock_guard lock(mutex_);
    Load();
    if (!value)
      variables_.erase(FoldName(name));
    else
      variables_[FoldName(name)] = Variable{std::string(name), value};
  }

  // Windows keeps the block sorted by upper-cased name.
  std::string Block() {
    std::lock_guard lock(mutex_);
    Load();
    std::string block;
    for (const auto& [key, variable] : variables_) {
      block += variable.name + "=" + variable.value;
      block += '\0';
    }
    block += '\0';
    return block;
  }

 private:
  // Loaded at first use; a process pointed at another machine root starts afresh on it.
  void Load() {
    const std::filesystem::path& root = machine::CurrentRoot();
    if (loaded_from_ && *loaded_from_ == root)
      return;
    loaded_from_ = root;
    variables_.clear();
    for (auto& [name, value] : MachineEnvironment())
      variables_[FoldName(name)] = Variable{name, value};
  }

  std::mutex mutex_;
  std::optional<std::filesystem::path> loaded_from_;
  std::map<std::string, Variable> variables_;
};

bool ValidName(const char* name) {
  return name && *name && std::strchr(name + 1, '=') == nullptr;
}

}  // namespace

DWORD GetEnvironmentVariable(const char* name, char* buffer, DWORD size) {
  if (!ValidName(name)) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  auto value = ProcessEnvironment::Get().Find(name);
  if (!value) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  return CopyToBuffer(*value, buffer, size);
}

BOOL SetEnvironmentVariable(const char* name, const char* value) {
  if (!ValidName(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ProcessEnvironment::Get().Set(name, value);
  return TRUE;
}

char* GetEnvironmentStrings() {
  std::string block = ProcessEnvironment::Get().Block();
  char* copy = new char[block.size()];
  std::memcpy(copy, block.data(), block.size());
  return copy;
}

BOOL FreeEnvironmentStrings(char* block) {
  delete[] block;
  return TRUE;
}

DWORD ExpandEnvironmentStrings(const char* source, char* destination, DWORD size) {
  if (!source) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::optional<std::string> found;
  std::string expanded = ExpandVariables(source, [&](std::string_view name) -> const std::string* {
    found = ProcessEnvironment::Get().Find(name);
    return found ? &*found : nullptr;
  });
  DWORD needed = static_cast<DWORD>(expanded.size() + 1);
  if (destination && needed <= size)
    std::memcpy(destination, expanded.c_str(), needed);
  return needed;
}

}  // namespace win
