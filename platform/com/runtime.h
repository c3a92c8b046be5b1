// The COM runtime: initialization per thread, creation of registered in-process classes from the
// machine registry, ProgIDs, task memory and the free-threaded marshaler. Every object is
// free-threaded; apartments reduce to direct calls.
#ifndef PLATFORM_COM_RUNTIME_H_
#define PLATFORM_COM_RUNTIME_H_

#include <string>

#include "platform/com/unknown.h"

namespace win {

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
inline constexpr DWORD CLSCTX_SERVER =
    CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
inline constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;
inline constexpr DWORD COINIT_SPEED_OVER_MEMORY = 0x8;

// S_OK on the thread's first call, S_FALSE on later ones, RPC_E_CHANGED_MODE when the thread was
// initialized with the other threading model. Each success is matched by CoUninitialize.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD model);
void CoUninitialize();

// Creates a registered class: HKCR\CLSID\{clsid}\InprocServer32 names the library, which is loaded
// once per process and asked through its DllGetClassObject. Any server context is served in
// process. REGDB_E_CLASSNOTREG for a class without that entry; the loader's error
// (HRESULT_FROM_WIN32) for a library that cannot be loaded; CO_E_ERRORINDLL for one without
// DllGetClassObject.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
HRESULT CoGetClassObject(REFCLSID clsid,
                         DWORD context,
                         void* server_info,
                         REFIID iid,
                         void** object);

// HKCR\<ProgID>\CLSID, following HKCR\<ProgID>\CurVer when the key names no class.
// CO_E_CLASSSTRING for an unknown ProgID.
HRESULT CLSIDFromProgID(LPCOLESTR prog_id, CLSID* clsid);
// HKCR\CLSID\{clsid}\ProgID in task memory; REGDB_E_CLASSNOTREG when there is none.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* prog_id);

// The braced form of a GUID in task memory (the caller frees it with CoTaskMemFree).
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
HRESULT StringFromIID(REFIID iid, LPOLESTR* text);

// An aggregatable object answering IMarshal, for objects that call from any thread.
HRESULT CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** marshaler);

void* CoTaskMemAlloc(SIZE_T size);
void* CoTaskMemRealloc(void* memory, SIZE_T size);
void CoTaskMemFree(void* memory);

// The signatures of a server library's exports.
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();

}  // namespace win

#endif  // PLATFORM_COM_RUNTIME_H_
