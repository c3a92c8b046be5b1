// The text of a registry key: its root, a backslash and the subkey path. Roots built from a text
// are kept in their short form ("HKLM"); a path built from a predefined key keeps the long name.
#ifndef SHARED_PATHS_REGISTRY_PATH_H_
#define SHARED_PATHS_REGISTRY_PATH_H_

#include "platform/win/types.h"
#include "shared/paths/path.h"

class RegistryPath : public Path {
 public:
  RegistryPath() = default;
  RegistryPath(win::HKEY key, const std::string& sub_key);
  RegistryPath(const std::string& root, const std::string& sub_key);
  RegistryPath(const std::string& text);
  RegistryPath(const char* text) : RegistryPath(std::string(text ? text : "")) {}
  RegistryPath(const Path& other) : Path(other) {}

  // The long and short names of a predefined key; empty for any other key.
  static std::string LongRootName(win::HKEY key);
  static std::string ShortRootName(win::HKEY key);

  // A long root name ("HKEY_LOCAL_MACHINE", case as written) becomes its short name.
  void AbbreviateRoot();
  // The predefined key whose long or short name is the root exactly; null for any other root.
  win::HKEY GetRootKey() const;
  bool IsValid() const { return GetRootKey() != nullptr; }

  bool operator==(const RegistryPath& other) const;
};

#endif  // SHARED_PATHS_REGISTRY_PATH_H_
