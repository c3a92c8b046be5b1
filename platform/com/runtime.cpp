#include "platform/com/runtime.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/com/com_object.h"
#include "platform/com/marshal.h"
#include "platform/com/registry_key.h"
#include "platform/win/codepage.h"
#include "platform/win/error.h"
#include "platform/win/library.h"
#include "platform/win/registry.h"

namespace win {
namespace {

struct ThreadState {
  int initialized = 0;
  DWORD model = 0;
};
thread_local ThreadState thread_state;

// Server libraries stay loaded for the life of the process, as they are loaded once.
struct LoadedServers {
  std::mutex lock;
  std::map<std::string, DllGetClassObjectFunction> entries;
};

LoadedServers& Servers() {
  static LoadedServers* servers = new LoadedServers;
  return *servers;
}

// The DllGetClassObject of the library at `path`, loading it the first time.
HRESULT ClassObjectEntry(const std::string& path, DllGetClassObjectFunction* entry) {
  LoadedServers& servers = Servers();
  std::lock_guard guard(servers.lock);
  auto found = servers.entries.find(path);
  if (found != servers.entries.end()) {
    *entry = found->second;
    return S_OK;
  }
  HMODULE module = LoadLibrary(path.c_str());
  if (!module) {
    DWORD error = GetLastError();
    return HRESULT_FROM_WIN32(error ? error : ERROR_MOD_NOT_FOUND);
  }
  auto function =
      reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(module, "DllGetClassObject"));
  if (!function) {
    FreeLibrary(module);
    return CO_E_ERRORINDLL;
  }
  servers.entries.emplace(path, function);
  *entry = function;
  return S_OK;
}

class FreeThreadedMarshaler : public ComObjectRoot, public IMarshal {
 public:
  static const InterfaceEntry* InterfaceMap() {
    static const InterfaceEntry map[] = {
        InterfaceEntryOf<FreeThreadedMarshaler, IUnknown, IMarshal>(),
        InterfaceEntryOf<FreeThreadedMarshaler, IMarshal>(),
        {}};
    return map;
  }
  static constexpr bool kLocksModule = false;

  HRESULT GetUnmarshalClass(REFIID, void*, DWORD, void*, DWORD, CLSID*) override {
    return E_NOTIMPL;
  }
  HRESULT GetMarshalSizeMax(REFIID, void*, DWORD, void*, DWORD, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT MarshalInterface(IStream*, REFIID, void*, DWORD, void*, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT UnmarshalInterface(IStream*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT ReleaseMarshalData(IStream*) override { return E_NOTIMPL; }
  HRESULT DisconnectObject(DWORD) override { return S_OK; }
};

std::optional<std::string> ProgIdText(LPCOLESTR prog_id) {
  if (!prog_id || !*prog_id)
    return std::nullopt;
  return WideToAnsi(prog_id);
}

}  // namespace

HRESULT CoInitialize(void* reserved) {
  return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

HRESULT CoInitializeEx(void*, DWORD model) {
  DWORD apartment = model & COINIT_APARTMENTTHREADED;
  if (thread_state.initialized > 0 && thread_state.model != apartment)
    return RPC_E_CHANGED_MODE;
  thread_state.model = apartment;
  return thread_state.initialized++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  if (thread_state.initialized > 0)
    --thread_state.initialized;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  if (!(context & (CLSCTX_SERVER | CLSCTX_INPROC_HANDLER)))
    return E_INVALIDARG;
  RegistryKey server;
  if (server.Open(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(clsid) + "\\InprocServer32",
                  KEY_READ) != ERROR_SUCCESS)
    return REGDB_E_CLASSNOTREG;
  auto path = server.ReadText("");
  if (!path || path->empty())
    return REGDB_E_CLASSNOTREG;
  DllGetClassObjectFunction entry = nullptr;
  HRESULT hr = ClassObjectEntry(*path, &entry);
  if (FAILED(hr))
    return hr;
  return entry(clsid, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid,
                         IUnknown* outer,
                         DWORD context,
                         REFIID iid,
                         void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  if (outer && iid != IID_IUnknown)
    return E_INVALIDARG;
  ComPtr<IClassFactory> factory;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory,
                                factory.ReleaseAndGetVoidAddressOf());
  if (FAILED(hr))
    return hr;
  return factory->CreateInstance(outer, iid, object);
}

HRESULT CLSIDFromProgID(LPCOLESTR prog_id, CLSID* clsid) {
  if (!clsid)
    return E_INVALIDARG;
  auto name = ProgIdText(prog_id);
  if (!name)
    return CO_E_CLASSSTRING;
  // A version-independent ProgID may name its class only through CurVer.
  for (int depth = 0; depth < 8; ++depth) {
    RegistryKey key;
    if (key.Open(HKEY_CLASSES_ROOT, *name, KEY_READ) != ERROR_SUCCESS)
      return CO_E_CLASSSTRING;
    RegistryKey class_key;
    if (class_key.Open(key.Get(), "CLSID", KEY_READ) == ERROR_SUCCESS) {
      auto text = class_key.ReadText("");
      auto guid = text ? GuidFromString(*text) : std::nullopt;
      if (!guid)
        return CO_E_CLASSSTRING;
      *clsid = *guid;
      return S_OK;
    }
    RegistryKey current;
    if (current.Open(key.Get(), "CurVer", KEY_READ) != ERROR_SUCCESS)
      return CO_E_CLASSSTRING;
    auto next = current.ReadText("");
    if (!next || next->empty() || *next == *name)
      return CO_E_CLASSSTRING;
    *name = *next;
  }
  return CO_E_CLASSSTRING;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* prog_id) {
  if (!prog_id)
    return E_INVALIDARG;
  *prog_id = nullptr;
  RegistryKey key;
  if (key.Open(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(clsid) + "\\ProgID", KEY_READ) !=
      ERROR_SUCCESS)
    return REGDB_E_CLASSNOTREG;
  auto text = key.ReadText("");
  if (!text || text->empty())
    return REGDB_E_CLASSNOTREG;
  std::u16string wide = AnsiToWide(*text);
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
  if (!copy)
    return E_OUTOFMEMORY;
  std::memcpy(copy, wide.c_str(), (wide.size() + 1) * sizeof(OLECHAR));
  *prog_id = copy;
  return S_OK;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
  if (!text)
    return E_INVALIDARG;
  *text = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
  if (!*text)
    return E_OUTOFMEMORY;
  StringFromGUID2(clsid, *text, 39);
  return S_OK;
}

HRESULT StringFromIID(REFIID iid, LPOLESTR* text) {
  return StringFromCLSID(iid, text);
}

HRESULT CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** marshaler) {
  if (!marshaler)
    return E_INVALIDARG;
  return CreateComObject<FreeThreadedMarshaler>(outer, IID_IUnknown,
                                                reinterpret_cast<void**>(marshaler));
}

void* CoTaskMemAlloc(SIZE_T size) {
  return std::malloc(size ? size : 1);
}

void* CoTaskMemRealloc(void* memory, SIZE_T size) {
  return std::realloc(memory, size ? size : 1);
}

void CoTaskMemFree(void* memory) {
  std::free(memory);
}

}  // namespace win
