// The outside guided-migration server as the engine calls it: its class and first interface,
// an automation interface whose methods follow IDispatch's.
#ifndef ENGINE_SETTINGS_FAVRIK_MIGRATION_INTERFACES_H_
#define ENGINE_SETTINGS_FAVRIK_MIGRATION_INTERFACES_H_

#include "platform/com/dispatch.h"

inline constexpr win::CLSID kFavrikMigrationClsid =
    win::MakeGuid("1D18F22F-837E-4EDE-A62D-A2F39BE91ABC");

struct IFavrikMigration : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("0323CF33-4207-401C-9796-2B5663EA14EA");
  virtual win::HRESULT GetScriptsDirectory(win::BSTR* folder) = 0;
  virtual win::HRESULT SetScriptsDirectory(win::BSTR folder) = 0;
  virtual win::HRESULT MakeScripts() = 0;
  virtual win::HRESULT Cancel() = 0;
  virtual win::HRESULT MakeScriptsWithStatus(win::IUnknown* status) = 0;
  virtual win::HRESULT GetMultiUser(win::LONG* multi_user) = 0;
  virtual win::HRESULT SetMultiUser(win::LONG multi_user) = 0;
  virtual win::HRESULT GetStatus(win::IUnknown** status) = 0;
};

#endif  // ENGINE_SETTINGS_FAVRIK_MIGRATION_INTERFACES_H_
