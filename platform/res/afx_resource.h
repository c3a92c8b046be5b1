// The resource handle of a module: where its strings and dialogs are loaded from. Each library
// (with its hidden symbols) keeps its own; null means the program itself.
#ifndef PLATFORM_RES_AFX_RESOURCE_H_
#define PLATFORM_RES_AFX_RESOURCE_H_

#include "platform/win/types.h"

namespace mfc {

namespace resource_internal {
inline win::HINSTANCE resource_handle = nullptr;
}  // namespace resource_internal

inline win::HINSTANCE AfxGetResourceHandle() {
  return resource_internal::resource_handle;
}
inline void AfxSetResourceHandle(win::HINSTANCE instance) {
  resource_internal::resource_handle = instance;
}

}  // namespace mfc

#endif  // PLATFORM_RES_AFX_RESOURCE_H_
