// The export through which the wizard makes this library its resource module.
#include "platform/win/library.h"

extern "C" __attribute__((visibility("default"))) win::HINSTANCE GrellResourceInstance() {
  win::HMODULE module = nullptr;
  win::GetModuleHandleEx(win::GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             win::GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<const char*>(&GrellResourceInstance), &module);
  return module;
}
