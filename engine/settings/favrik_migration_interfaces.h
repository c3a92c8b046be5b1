// The outside guided-migration server as the engine calls it: its class and two automation
// interfaces, whose methods follow IDispatch's. The second interface carries the first one's
// methods ahead of its own.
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
  // `status`: an ITalvoraStatus object's IUnknown, or null.
  virtual win::HRESULT MakeScriptsWithStatus(win::IUnknown* status) = 0;
  // 1 means true, any other value false.
  virtual win::HRESULT GetMultiUser(win::LONG* multi_user) = 0;
  virtual win::HRESULT SetMultiUser(win::LONG multi_user) = 0;
  virtual win::HRESULT GetStatus(win::IUnknown** status) = 0;
};

struct IFavrikMigration2 : IFavrikMigration {
  static constexpr win::IID kIid = win::MakeGuid("E82156BF-728F-439F-A247-7082272E928B");
  // Makes one script for every application of the iterator whose include flag is set;
  // `database` is the database-access object's IUnknown, or null.
  virtual win::HRESULT MakeApplicationScripts(win::IUnknown* applications,
                                              win::IUnknown* database) = 0;
  virtual win::HRESULT GetRulesDocument(win::BSTR* document) = 0;
  virtual win::HRESULT SetRulesDocument(win::BSTR document) = 0;
  virtual win::HRESULT GetApplicationOptionString(win::BSTR* text) = 0;
  virtual win::HRESULT GetSettingsOptionString(win::BSTR* text) = 0;
  virtual win::HRESULT GetUnknownOptionString(win::BSTR application_path, win::BSTR* text) = 0;
};

#endif  // ENGINE_SETTINGS_FAVRIK_MIGRATION_INTERFACES_H_
