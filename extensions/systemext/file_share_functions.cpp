// File and printer sharing installed through the network configuration object.
#include "extensions/common/com_scope.h"
#include "extensions/common/script_export.h"
#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"
#include "platform/shell/net_cfg.h"

namespace {

constexpr char16_t kServer[] = u"ms_server";
// The description other programs receive when they ask for the lock while it is held here.
constexpr char16_t kClient[] = u"Talvora Systems";
// Short enough that a lock held elsewhere makes the installation give up almost at once.
constexpr win::DWORD kLockWaitMs = 5;

// Installs the server unless it is there: reinstalling would drop its service and the shares.
bool InstallServer(win::INetCfg& configuration) {
  win::ComPtr<win::INetCfgComponent> present;
  // Compared with S_OK because a component that is not found gives S_FALSE, which SUCCEEDED would
  // accept.
  if (configuration.FindComponent(kServer, present.ReleaseAndGetAddressOf()) == win::S_OK)
    return true;
  win::ComPtr<win::INetCfgClassSetup> setup;
  if (win::FAILED(configuration.QueryNetCfgClass(&win::GUID_DEVCLASS_NETSERVICE,
                                                 win::INetCfgClassSetup::kIid,
                                                 setup.ReleaseAndGetVoidAddressOf())))
    return false;
  // Installs on behalf of the user, not of another network component.
  win::OBO_TOKEN obo{};
  obo.Type = win::OBO_USER;
  win::ComPtr<win::INetCfgComponent> installed;
  return win::SUCCEEDED(setup->Install(kServer, &obo, win::NSF_POSTSYSINSTALL, 0, nullptr, nullptr,
                                       installed.ReleaseAndGetAddressOf()));
}

}  // namespace

KYV_SCRIPT_EXPORT int InstallFileShare2k(const char*) {
  // Declared before the COM pointers so that it is destroyed after them, on the early returns too.
  extension::ComScope com;
  win::ComPtr<win::INetCfg> configuration;
  if (win::FAILED(win::CoCreateInstance(win::CLSID_CNetCfg, nullptr, win::CLSCTX_SERVER,
                                        win::INetCfg::kIid,
                                        configuration.ReleaseAndGetVoidAddressOf())))
    return 0;
  win::ComPtr<win::INetCfgLock> lock;
  if (win::FAILED(configuration.As(&lock)))
    return 0;
  win::LPOLESTR holder = nullptr;
  // The write lock has to be held before Initialize for the configuration to be changeable. A lock
  // held by another program gives S_FALSE, a success code, hence the comparison with S_OK below.
  const win::HRESULT locked = lock->AcquireWriteLock(kLockWaitMs, kClient, &holder);
  // The holder's name is allocated for the caller and is not used; freeing null is allowed.
  win::CoTaskMemFree(holder);
  if (locked != win::S_OK)
    return 0;
  bool installed = false;
  if (win::SUCCEEDED(configuration->Initialize(nullptr))) {
    // The installation takes full effect only with Apply, so both must succeed. Uninitialize then
    // pairs with the successful Initialize and comes before the lock is released.
    installed = InstallServer(*configuration) && win::SUCCEEDED(configuration->Apply());
    configuration->Uninitialize();
  }
  lock->ReleaseWriteLock();
  return installed ? 1 : 0;
}
