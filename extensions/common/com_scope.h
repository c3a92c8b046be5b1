// COM initialised for the length of one script call, and uninitialised after it when this call
// was the one that initialised it.
#ifndef EXTENSIONS_COMMON_COM_SCOPE_H_
#define EXTENSIONS_COMMON_COM_SCOPE_H_

#include "platform/com/runtime.h"

namespace extension {

class ComScope {
 public:
  ComScope() : result_(win::CoInitializeEx(nullptr, win::COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (win::SUCCEEDED(result_))
      win::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  win::HRESULT result_;
};

}  // namespace extension

#endif  // EXTENSIONS_COMMON_COM_SCOPE_H_
