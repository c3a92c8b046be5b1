// The IDispatch part of an object called only through its interfaces' tables, never by dispatch
// id: every IDispatch method answers E_NOTIMPL.
#ifndef PLATFORM_COM_NO_DISPATCH_H_
#define PLATFORM_COM_NO_DISPATCH_H_

#include "platform/com/dispatch.h"

namespace win {

template <class Interface>
class NoDispatch : public Interface {
 public:
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

 protected:
  ~NoDispatch() = default;
};

}  // namespace win

#endif  // PLATFORM_COM_NO_DISPATCH_H_
