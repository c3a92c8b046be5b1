// The outside application database as the engine calls it: an application and an iterator over
// the applications installed on the machine, each an automation interface whose methods follow
// IDispatch's.
#ifndef ENGINE_SETTINGS_INSTALLED_APPLICATION_INTERFACES_H_
#define ENGINE_SETTINGS_INSTALLED_APPLICATION_INTERFACES_H_

#include "platform/com/dispatch.h"

namespace win {
struct SAFEARRAY;
}  // namespace win

inline constexpr win::CLSID kInstalledApplicationClsid =
    win::MakeGuid("E6428DAF-6811-4382-A856-A7E7E2655450");
inline constexpr win::CLSID kInstalledApplicationIteratorClsid =
    win::MakeGuid("3D3F2F60-8E2B-4840-8B30-13C969F3F355");

struct IInstalledApplication : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("DE0136EF-E5C6-4D31-93FC-1F93E71FE172");
  // Non-zero: the application is included.
  virtual win::HRESULT GetInclude(win::LONG* include) = 0;
  virtual win::HRESULT SetInclude(win::LONG include) = 0;
  virtual win::HRESULT GetApplicationPath(win::BSTR* path) = 0;
  virtual win::HRESULT SetApplicationPath(win::BSTR path) = 0;
  // Fills the caller's VT_UNKNOWN vector with the mappings' IShortcutMapping objects.
  virtual win::HRESULT GetShortcutMappings(win::SAFEARRAY** mappings) = 0;
  virtual win::HRESULT SetShortcutMappings(win::SAFEARRAY** mappings) = 0;
  virtual win::HRESULT EnterShortcutMapping(win::IUnknown* mapping) = 0;
  virtual win::HRESULT GetScriptName(win::BSTR* name) = 0;
};

struct IInstalledApplicationIterator : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("1F8AB6CD-C224-4352-8B6C-BE34BD1A81ED");
  // `shortcut_maps`: a VT_UNKNOWN vector of IShortcutMap objects; `database`: the
  // database-access object's IUnknown, or null.
  virtual win::HRESULT Initialize(win::SAFEARRAY** shortcut_maps, win::IUnknown* database) = 0;
  // S_OK while on an application, S_FALSE at the end.
  virtual win::HRESULT IsValid() = 0;
  virtual win::HRESULT Increment() = 0;
  virtual win::HRESULT GetElement(win::IUnknown** application) = 0;
  // Back to the first application.
  virtual win::HRESULT Again() = 0;
  virtual win::HRESULT Size(win::LONG* count) = 0;
};

#endif  // ENGINE_SETTINGS_INSTALLED_APPLICATION_INTERFACES_H_
