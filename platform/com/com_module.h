// The module of a COM server library: its object map (the classes it serves), its type library,
// and what its four exports answer. Each server library defines one ComModule and the exports:
//
//   ComModule module({ObjectEntryOf<Engine>(kEngineClsid, &EngineScript)}, {kLibid, 1, 0, "..."});
//   VRNL_COM_SERVER_EXPORTS(module)
#ifndef PLATFORM_COM_COM_MODULE_H_
#define PLATFORM_COM_COM_MODULE_H_

#include <optional>
#include <string>
#include <vector>

#include "platform/com/class_factory.h"
#include "platform/com/registrar.h"

namespace win {

struct ObjectEntry {
  CLSID clsid;
  HRESULT (*create_factory)(REFIID iid, void** factory);
  // The class's registration script; null when the class registers nothing.
  std::string (*registration_script)();
};

template <class T>
ObjectEntry ObjectEntryOf(const CLSID& clsid, std::string (*registration_script)() = nullptr) {
  return {clsid, &CreateClassFactory<T>, registration_script};
}

// A type library, registered as the registry entries only:
// HKCR\TypeLib\{libid}\<major>.<minor> = help text, with 0\win32 = the module and FLAGS = 0.
struct TypeLibraryEntry {
  GUID libid;
  WORD major;
  WORD minor;
  std::string help_text;
};

class ComModule {
 public:
  ComModule(std::vector<ObjectEntry> objects,
            std::optional<TypeLibraryEntry> type_library = std::nullopt);
  ComModule(const ComModule&) = delete;
  ComModule& operator=(const ComModule&) = delete;

  // CLASS_E_CLASSNOTAVAILABLE for a class not in the map.
  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object) const;
  // S_OK when no object of the module lives and no class object is locked, else S_FALSE. Inline:
  // the count is the one of the library that holds the module.
  HRESULT CanUnloadNow() const { return ModuleLockCount() == 0 ? S_OK : S_FALSE; }
  // Applies (or removes) every class's script with %MODULE% as the module's Windows path, and the
  // type library's entries.
  HRESULT RegisterServer() const;
  HRESULT UnregisterServer() const;

  // The library that holds this module, and its Windows path.
  HMODULE Module() const;
  std::string ModulePath() const;
  // Variables besides %MODULE% for the scripts.
  void SetScriptVariable(const std::string& name, const std::string& value) {
    variables_[name] = value;
  }

 private:
  std::vector<ObjectEntry> objects_;
  std::optional<TypeLibraryEntry> type_library_;
  RegistrarVariables variables_;
};

}  // namespace win

#define VRNL_COM_EXPORT extern "C" __attribute__((visibility("default")))

// The four exports of a server library, answered by `module`.
#define VRNL_COM_SERVER_EXPORTS(module)                                                      \
  VRNL_COM_EXPORT ::win::HRESULT DllGetClassObject(::win::REFCLSID clsid, ::win::REFIID iid, \
                                                   void** object) {                          \
    return (module).GetClassObject(clsid, iid, object);                                      \
  }                                                                                          \
  VRNL_COM_EXPORT ::win::HRESULT DllCanUnloadNow() {                                         \
    return (module).CanUnloadNow();                                                          \
  }                                                                                          \
  VRNL_COM_EXPORT ::win::HRESULT DllRegisterServer() {                                       \
    return (module).RegisterServer();                                                        \
  }                                                                                          \
  VRNL_COM_EXPORT ::win::HRESULT DllUnregisterServer() {                                     \
    return (module).UnregisterServer();                                                      \
  }

#endif  // PLATFORM_COM_COM_MODULE_H_
