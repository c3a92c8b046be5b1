// A server library for the runtime tests: the Counter class, registered by its script.
#include "platform/com/com_module.h"
#include "platform/com/error_info.h"
#include "platform/com/marshal.h"
#include "platform/com/runtime.h"
#include "platform/com/tests/test_interfaces.h"
#include "platform/res/resource.h"

namespace win::testing {
namespace {

class Counter : public ComObjectRoot, public DispatchImpl<ICounter>, public ISupportErrorInfo {
 public:
  static const InterfaceEntry* InterfaceMap() {
    static const InterfaceEntry map[] = {
        InterfaceEntryOf<Counter, IDispatch, ICounter>(),
        InterfaceEntryOf<Counter, ICounter>(),
        AggregateEntryOf<Counter, IMarshal, &Counter::marshaler_>(),
        InterfaceEntryOf<Counter, ISupportErrorInfo>(),
        {}};
    return map;
  }

  HRESULT FinalConstruct() {
    return CoCreateFreeThreadedMarshaler(GetControllingUnknown(),
                                         marshaler_.ReleaseAndGetAddressOf());
  }

  HRESULT get_Value(LONG* value) override {
    if (!value)
      return E_POINTER;
    *value = value_;
    return S_OK;
  }
  HRESULT put_Value(LONG value) override {
    if (value < 0)
      return ReportComError(E_INVALIDARG, u"negative", u"Counter", ICounter::kIid);
    value_ = value;
    return S_OK;
  }
  HRESULT Add(LONG amount, BSTR, LONG* total) override {
    value_ += amount;
    *total = value_;
    return S_OK;
  }
  HRESULT get_Name(BSTR* name) override {
    *name = SysAllocString(u"served");
    return S_OK;
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override {
    return iid == ICounter::kIid ? S_OK : S_FALSE;
  }

 private:
  LONG value_ = 0;
  ComPtr<IUnknown> marshaler_;
};

std::string CounterScript();

ComModule module({ObjectEntryOf<Counter>(kCounterClsid, &CounterScript)},
                 TypeLibraryEntry{MakeGuid("5A0E7B71-7C0D-4B36-9F0B-2C59D1E1A0FF"), 1, 0,
                                  "VrnlTest 1.0 Type Library"});

// The script is the library's REGISTRY resource 101.
std::string CounterScript() {
  return LoadResourceBytes(module.Module(), MAKEINTRESOURCE(101), "REGISTRY").value_or("");
}

}  // namespace
}  // namespace win::testing

VRNL_COM_SERVER_EXPORTS(win::testing::module)
