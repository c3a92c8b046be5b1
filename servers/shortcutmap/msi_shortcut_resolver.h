// The target of an advertised shortcut, resolved through the installer library when the machine
// has one. The library stays loaded for the life of the resolver.
#ifndef SERVERS_SHORTCUTMAP_MSI_SHORTCUT_RESOLVER_H_
#define SERVERS_SHORTCUTMAP_MSI_SHORTCUT_RESOLVER_H_

#include <string>

#include "platform/win/types.h"

class FilePath;

class MsiShortcutResolver {
 public:
  MsiShortcutResolver();
  MsiShortcutResolver(const MsiShortcutResolver&) = delete;
  MsiShortcutResolver& operator=(const MsiShortcutResolver&) = delete;
  ~MsiShortcutResolver();

  // The library and both of its calls were found.
  bool IsUsable() const;
  // The installed path of the shortcut's component; empty when the library is not usable, the
  // shortcut is not advertised or the component is not installed. Never asks for a source.
  std::string Resolve(const FilePath& shortcut) const;

 private:
  using GetShortcutTargetCall = win::UINT (*)(const char* shortcut,
                                              char* product_code,
                                              char* feature_id,
                                              char* component_code);
  using ProvideComponentCall = win::UINT (*)(const char* product,
                                             const char* feature,
                                             const char* component,
                                             win::DWORD install_mode,
                                             char* path,
                                             win::DWORD* path_size);

  win::HMODULE library_ = nullptr;
  GetShortcutTargetCall get_shortcut_target_ = nullptr;
  ProvideComponentCall provide_component_ = nullptr;
};

#endif  // SERVERS_SHORTCUTMAP_MSI_SHORTCUT_RESOLVER_H_
