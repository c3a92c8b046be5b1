// A server library whose class factory makes its object but answers S_FALSE, registered in the
// tests under a security component's class id: a client must not count that as created.
#include <atomic>

#include "platform/com/com_module.h"
#include "platform/com/unknown.h"

namespace {

class Object : public win::IUnknown {
 public:
  win::HRESULT QueryInterface(win::REFIID, void** object) override {
    *object = this;
    AddRef();
    return win::S_OK;
  }
  win::ULONG AddRef() override { return ++references_; }
  win::ULONG Release() override {
    const win::ULONG left = --references_;
    if (left == 0)
      delete this;
    return left;
  }

 private:
  virtual ~Object() = default;
  std::atomic<win::ULONG> references_{1};
};

class Factory : public win::IClassFactory {
 public:
  win::HRESULT QueryInterface(win::REFIID, void** object) override {
    *object = this;
    return win::S_OK;
  }
  win::ULONG AddRef() override { return 1; }
  win::ULONG Release() override { return 1; }
  win::HRESULT CreateInstance(win::IUnknown*, win::REFIID, void** object) override {
    *object = new Object;
    return win::S_FALSE;
  }
  win::HRESULT LockServer(win::BOOL) override { return win::S_OK; }
};

Factory factory;

}  // namespace

VRNL_COM_EXPORT win::HRESULT DllGetClassObject(win::REFCLSID, win::REFIID, void** object) {
  *object = &factory;
  return win::S_OK;
}
