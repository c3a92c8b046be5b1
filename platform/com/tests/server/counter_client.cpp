// A library that creates the Counter by its ProgID, as one component creates another.
#include "platform/com/com_module.h"
#include "platform/com/runtime.h"
#include "platform/com/tests/test_interfaces.h"

VRNL_COM_EXPORT win::HRESULT CreateCounterByProgId(const char16_t* prog_id,
                                                   win::testing::ICounter** counter) {
  win::CLSID clsid;
  win::HRESULT hr = win::CLSIDFromProgID(prog_id, &clsid);
  if (win::FAILED(hr))
    return hr;
  return win::CoCreateInstance(clsid, nullptr, win::CLSCTX_SERVER, win::testing::ICounter::kIid,
                               reinterpret_cast<void**>(counter));
}
