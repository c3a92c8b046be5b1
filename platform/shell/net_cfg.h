// The network configuration object (CLSID_CNetCfg: INetCfg, INetCfgLock) with its components
// (INetCfgComponent) and classes (INetCfgClass, INetCfgClassSetup). Components are kept where
// Windows keeps them, below "System\CurrentControlSet\Control\Network\<class>\<instance>" of the
// machine, with their "ComponentId"; changes are written at Apply. Installing the file and
// printer sharing server ("ms_server") also records its service ("lanmanserver"). The write lock
// is a named mutex of the machine, so it holds across processes; the holder's description is
// kept beside the components.
#ifndef PLATFORM_SHELL_NET_CFG_H_
#define PLATFORM_SHELL_NET_CFG_H_

#include "platform/com/unknown.h"

namespace win {

inline constexpr CLSID CLSID_CNetCfg = MakeGuid("5B035261-40F9-11D1-AAEC-00805FC1270E");
inline constexpr GUID GUID_DEVCLASS_NET = MakeGuid("4D36E972-E325-11CE-BFC1-08002BE10318");
inline constexpr GUID GUID_DEVCLASS_NETCLIENT = MakeGuid("4D36E973-E325-11CE-BFC1-08002BE10318");
inline constexpr GUID GUID_DEVCLASS_NETSERVICE = MakeGuid("4D36E974-E325-11CE-BFC1-08002BE10318");
inline constexpr GUID GUID_DEVCLASS_NETTRANS = MakeGuid("4D36E975-E325-11CE-BFC1-08002BE10318");

// The name of the write lock's mutex.
inline constexpr char kNetCfgWriteLockName[] = "NetCfgWriteLock";

inline constexpr HRESULT NETCFG_E_NOT_INITIALIZED = static_cast<HRESULT>(0x8004A022u);
inline constexpr HRESULT NETCFG_E_ALREADY_INITIALIZED = static_cast<HRESULT>(0x8004A020u);
inline constexpr HRESULT NETCFG_E_NO_WRITE_LOCK = static_cast<HRESULT>(0x8004A024u);
inline constexpr HRESULT NETCFG_E_COMPONENT_REMOVED_PENDING_REBOOT =
    static_cast<HRESULT>(0x8004A021u);

// Who asks for an install or a removal.
inline constexpr DWORD OBO_USER = 1;
inline constexpr DWORD OBO_COMPONENT = 2;
inline constexpr DWORD OBO_SOFTWARE = 3;
struct OBO_TOKEN {
  DWORD Type;
  void* pncc;
  LPCOLESTR pszwManufacturer;
  LPCOLESTR pszwProduct;
  LPCOLESTR pszwDisplayName;
  BOOL fRegistered;
};

// Setup flags of INetCfgClassSetup::Install.
inline constexpr DWORD NSF_PRIMARYINSTALL = 1;
inline constexpr DWORD NSF_POSTSYSINSTALL = 2;

struct INetCfgComponent : IUnknown {
  static constexpr IID kIid = MakeGuid("C0E8AE99-306E-11D1-AACF-00805FC1270E");
  // Texts in task memory (CoTaskMemFree).
  virtual HRESULT GetDisplayName(LPOLESTR* name) = 0;
  virtual HRESULT SetDisplayName(LPCOLESTR name) = 0;
  virtual HRESULT GetHelpText(LPOLESTR* text) = 0;
  virtual HRESULT GetId(LPOLESTR* id) = 0;
  virtual HRESULT GetCharacteristics(DWORD* flags) = 0;
  virtual HRESULT GetInstanceGuid(GUID* guid) = 0;
  virtual HRESULT GetPnpDevNodeId(LPOLESTR* id) = 0;
  virtual HRESULT GetClassGuid(GUID* guid) = 0;

 protected:
  ~INetCfgComponent() = default;
};

struct INetCfgClassSetup : IUnknown {
  static constexpr IID kIid = MakeGuid("C0E8AE9D-306E-11D1-AACF-00805FC1270E");
  virtual HRESULT SelectAndInstall(HWND parent, OBO_TOKEN* obo, INetCfgComponent** component) = 0;
  virtual HRESULT Install(LPCOLESTR id,
                          OBO_TOKEN* obo,
                          DWORD setup_flags,
                          DWORD upgrade_from_build,
                          LPCOLESTR answer_file,
                          LPCOLESTR answer_sections,
                          INetCfgComponent** component) = 0;
  virtual HRESULT DeInstall(INetCfgComponent* component, OBO_TOKEN* obo, LPOLESTR* references) = 0;

 protected:
  ~INetCfgClassSetup() = default;
};

struct INetCfgClass : IUnknown {
  static constexpr IID kIid = MakeGuid("C0E8AE97-306E-11D1-AACF-00805FC1270E");
  virtual HRESULT FindComponent(LPCOLESTR id, INetCfgComponent** component) = 0;

 protected:
  ~INetCfgClass() = default;
};

struct INetCfg : IUnknown {
  static constexpr IID kIid = MakeGuid("C0E8AE93-306E-11D1-AACF-00805FC1270E");
  virtual HRESULT Initialize(void* reserved) = 0;
  virtual HRESULT Uninitialize() = 0;
  virtual HRESULT Apply() = 0;
  virtual HRESULT Cancel() = 0;
  // The enumeration of components is not provided (E_NOTIMPL).
  virtual HRESULT EnumComponents(const GUID* component_class, IUnknown** enumeration) = 0;
  // S_FALSE and null when the component is not installed.
  virtual HRESULT FindComponent(LPCOLESTR id, INetCfgComponent** component) = 0;
  virtual HRESULT QueryNetCfgClass(const GUID* component_class, REFIID iid, void** object) = 0;

 protected:
  ~INetCfg() = default;
};

struct INetCfgLock : IUnknown {
  static constexpr IID kIid = MakeGuid("C0E8AE9F-306E-11D1-AACF-00805FC1270E");
  // S_FALSE when another holds the lock after `timeout_ms`; `holder`, when given, then receives
  // the holder's description in task memory.
  virtual HRESULT AcquireWriteLock(DWORD timeout_ms, LPCOLESTR client, LPOLESTR* holder) = 0;
  virtual HRESULT ReleaseWriteLock() = 0;
  virtual HRESULT IsWriteLocked(LPOLESTR* holder) = 0;

 protected:
  ~INetCfgLock() = default;
};

// The class object, for the server library's object map.
HRESULT GetNetCfgClassObject(REFIID iid, void** object);

}  // namespace win

#endif  // PLATFORM_SHELL_NET_CFG_H_
