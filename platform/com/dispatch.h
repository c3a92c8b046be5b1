// IDispatch: late-bound calls by dispatch id. Arguments arrive in DISPPARAMS in reverse order
// (the last argument first); named arguments (only DISPID_PROPERTYPUT here) come first.
#ifndef PLATFORM_COM_DISPATCH_H_
#define PLATFORM_COM_DISPATCH_H_

#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "platform/win/locale_id.h"

namespace win {

using DISPID = LONG;
using MEMBERID = DISPID;

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr DISPID DISPID_NEWENUM = -4;
inline constexpr DISPID DISPID_EVALUATE = -5;

inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};

// Type information is not provided by this runtime; the interface exists for signatures only.
struct ITypeInfo;

struct IDispatch : IUnknown {
  static constexpr IID kIid = MakeGuid("00020400-0000-0000-C000-000000000046");

  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
  virtual HRESULT GetIDsOfNames(REFIID iid,
                                LPOLESTR* names,
                                UINT count,
                                LCID locale,
                                DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id,
                         REFIID iid,
                         LCID locale,
                         WORD flags,
                         DISPPARAMS* params,
                         VARIANT* result,
                         EXCEPINFO* exception,
                         UINT* argument_error) = 0;

 protected:
  ~IDispatch() = default;
};

inline constexpr const IID& IID_IDispatch = IDispatch::kIid;

}  // namespace win

#endif  // PLATFORM_COM_DISPATCH_H_
