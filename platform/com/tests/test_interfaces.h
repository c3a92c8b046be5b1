// A dual interface, an event interface and a class over them, shared by the scaffolding tests.
#ifndef PLATFORM_COM_TESTS_TEST_INTERFACES_H_
#define PLATFORM_COM_TESTS_TEST_INTERFACES_H_

#include <span>

#include "platform/com/dispatch_impl.h"

namespace win::testing {

struct ICounter : IDispatch {
  static constexpr IID kIid = MakeGuid("5A0E7B71-7C0D-4B36-9F0B-2C59D1E1A001");
  virtual HRESULT get_Value(LONG* value) = 0;
  virtual HRESULT put_Value(LONG value) = 0;
  virtual HRESULT Add(LONG amount, BSTR note, LONG* total) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;

  static std::span<const DispatchMember<ICounter>> DispatchMembers() {
    static const DispatchMember<ICounter> members[] = {
        PropertyGet<&ICounter::get_Value>(1, "Value"),
        PropertyPut<&ICounter::put_Value>(1, "Value"),
        Method<&ICounter::Add>(2, "Add"),
        PropertyGet<&ICounter::get_Name>(3, "Name"),
    };
    return members;
  }
};

// Fired with the new total.
struct ICounterEvents : IDispatch {
  static constexpr IID kIid = MakeGuid("5A0E7B71-7C0D-4B36-9F0B-2C59D1E1A002");
};

inline constexpr CLSID kCounterClsid = MakeGuid("5A0E7B71-7C0D-4B36-9F0B-2C59D1E1A003");

}  // namespace win::testing

#endif  // PLATFORM_COM_TESTS_TEST_INTERFACES_H_
