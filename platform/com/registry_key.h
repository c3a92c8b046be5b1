// Small helpers over the registry calls for the runtime and the registrar.
#ifndef PLATFORM_COM_REGISTRY_KEY_H_
#define PLATFORM_COM_REGISTRY_KEY_H_

#include <optional>
#include <string>
#include <utility>

#include "platform/win/types.h"

namespace win {

// An open registry key, closed on destruction.
class RegistryKey {
 public:
  RegistryKey() = default;
  explicit RegistryKey(HKEY key) : key_(key) {}
  RegistryKey(RegistryKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  RegistryKey& operator=(RegistryKey&& other) noexcept;
  ~RegistryKey();

  // Win32 error numbers.
  LONG Open(HKEY parent, const std::string& path, REGSAM access);
  LONG Create(HKEY parent, const std::string& path);
  HKEY Get() const { return key_; }

  // A text value (REG_SZ or REG_EXPAND_SZ, unexpanded); "" names the default value.
  std::optional<std::string> ReadText(const std::string& name) const;

 private:
  HKEY key_ = nullptr;
};

// Deletes `path` under `parent` with everything below it; ERROR_FILE_NOT_FOUND when it is missing.
LONG DeleteKeyTree(HKEY parent, const std::string& path);
// True when the key has at least one subkey.
bool HasSubKeys(HKEY key);
// True when the key has at least one value (its default value counts).
bool HasValues(HKEY key);

}  // namespace win

#endif  // PLATFORM_COM_REGISTRY_KEY_H_
