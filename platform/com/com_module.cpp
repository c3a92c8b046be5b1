#include "platform/com/com_module.h"

#include "platform/com/registry_key.h"
#include "platform/win/error.h"
#include "platform/win/library.h"
#include "platform/win/registry.h"

namespace win {
namespace {

std::string TypeLibraryKey(const TypeLibraryEntry& library) {
  return "TypeLib\\" + GuidToString(library.libid) + "\\" + std::to_string(library.major) + "." +
         std::to_string(library.minor);
}

LONG SetText(HKEY key, const char* name, const std::string& text) {
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
}

}  // namespace

ComModule::ComModule(std::vector<ObjectEntry> objects, std::optional<TypeLibraryEntry> type_library)
    : objects_(std::move(objects)), type_library_(std::move(type_library)) {}

HRESULT ComModule::GetClassObject(REFCLSID clsid, REFIID iid, void** object) const {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  for (const ObjectEntry& entry : objects_) {
    if (entry.clsid == clsid)
      return entry.create_factory(iid, object);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HMODULE ComModule::Module() const {
  HMODULE module = nullptr;
  if (!GetModuleHandleEx(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<const char*>(this), &module))
    return nullptr;
  return module;
}

std::string ComModule::ModulePath() const {
  HMODULE module = Module();
  if (!module)
    return {};
  char path[MAX_PATH * 4];
  DWORD length = GetModuleFileName(module, path, sizeof path);
  return length && length < sizeof path ? std::string(path, length) : std::string();
}

HRESULT ComModule::RegisterServer() const {
  std::string path = ModulePath();
  if (path.empty())
    return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  RegistrarVariables variables = variables_;
  variables["MODULE"] = path;
  for (const ObjectEntry& entry : objects_) {
    if (!entry.registration_script)
      continue;
    HRESULT hr = RegisterScript(entry.registration_script(), variables);
    if (FAILED(hr))
      return hr;
  }
  if (type_library_) {
    RegistryKey version;
    if (LONG status = version.Create(HKEY_CLASSES_ROOT, TypeLibraryKey(*type_library_)))
      return HRESULT_FROM_WIN32(static_cast<DWORD>(status));
    RegistryKey win32;
    RegistryKey flags;
    RegistryKey help;
    std::string folder = path.substr(0, path.find_last_of('\\'));
    LONG status = SetText(version.Get(), nullptr, type_library_->help_text);
    if (!status)
      status = win32.Create(version.Get(), "0\\win32");
    if (!status)
      status = SetText(win32.Get(), nullptr, path);
    if (!status)
      status = flags.Create(version.Get(), "FLAGS");
    if (!status)
      status = SetText(flags.Get(), nullptr, "0");
    if (!status)
      status = help.Create(version.Get(), "HELPDIR");
    if (!status)
      status = SetText(help.Get(), nullptr, folder);
    if (status)
      return HRESULT_FROM_WIN32(static_cast<DWORD>(status));
  }
  return S_OK;
}

HRESULT ComModule::UnregisterServer() const {
  RegistrarVariables variables = variables_;
  variables["MODULE"] = ModulePath();
  for (const ObjectEntry& entry : objects_) {
    if (!entry.registration_script)
      continue;
    HRESULT hr = UnregisterScript(entry.registration_script(), variables);
    if (FAILED(hr))
      return hr;
  }
  if (type_library_) {
    LONG status = DeleteKeyTree(HKEY_CLASSES_ROOT, TypeLibraryKey(*type_library_));
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
      return HRESULT_FROM_WIN32(static_cast<DWORD>(status));
    // The keys above the version go too once nothing else is left in them.
    for (const std::string& parent :
         {"TypeLib\\" + GuidToString(type_library_->libid), std::string("TypeLib")}) {
      RegistryKey rest;
      if (rest.Open(HKEY_CLASSES_ROOT, parent, KEY_READ) != ERROR_SUCCESS ||
          HasSubKeys(rest.Get()) || HasValues(rest.Get()))
        break;
      rest = RegistryKey();
      DeleteKeyTree(HKEY_CLASSES_ROOT, parent);
    }
  }
  return S_OK;
}

}  // namespace win
