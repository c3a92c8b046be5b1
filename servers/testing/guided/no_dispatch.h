// The IDispatch part of the doubles' automation interfaces: the engine calls them through their
// tables, never by dispatch id.
#ifndef SERVERS_TESTING_GUIDED_NO_DISPATCH_H_
#define SERVERS_TESTING_GUIDED_NO_DISPATCH_H_

#include "platform/com/dispatch.h"

namespace guided_double {

template <class Interface>
class NoDispatch : public Interface {
 public:
  win::HRESULT GetTypeInfoCount(win::UINT*) override { return win::E_NOTIMPL; }
  win::HRESULT GetTypeInfo(win::UINT, win::LCID, win::ITypeInfo**) override {
    return win::E_NOTIMPL;
  }
  win::HRESULT GetIDsOfNames(win::REFIID,
                             win::LPOLESTR*,
                             win::UINT,
                             win::LCID,
                             win::DISPID*) override {
    return win::E_NOTIMPL;
  }
  win::HRESULT Invoke(win::DISPID,
                      win::REFIID,
                      win::LCID,
                      win::WORD,
                      win::DISPPARAMS*,
                      win::VARIANT*,
                      win::EXCEPINFO*,
                      win::UINT*) override {
    return win::E_NOTIMPL;
  }

 protected:
  ~NoDispatch() = default;
};

}  // namespace guided_double

#endif  // SERVERS_TESTING_GUIDED_NO_DISPATCH_H_
