// A stand-in for the outside guided-migration server, registered by the tests under its class
// id: its scripts folder is "C:\Guided Scripts"; nothing else is answered.
#include <atomic>

#include "engine/settings/favrik_migration_interfaces.h"
#include "platform/com/bstr.h"
#include "platform/com/com_module.h"

namespace {

// Lives on the heap and is counted by reference: it starts with one reference held by its creator
// and deletes itself when the last is released. The private destructor keeps other code from
// deleting it directly or placing it on the stack.
class GuidedMigration : public IFavrikMigration {
 public:
  win::HRESULT QueryInterface(win::REFIID iid, void** object) override {
    // All three accepted ids get the same pointer, with a reference added for the caller; any
    // other id gets null and no reference.
    if (iid != win::IID_IUnknown && iid != win::IDispatch::kIid && iid != IFavrikMigration::kIid) {
      *object = nullptr;
      return win::E_NOINTERFACE;
    }
    *object = static_cast<IFavrikMigration*>(this);
    AddRef();
    return win::S_OK;
  }
  win::ULONG AddRef() override { return ++references_; }
  win::ULONG Release() override {
    // The new count is kept in a local because the member must not be read once the object has
    // been deleted.
    const win::ULONG left = --references_;
    if (left == 0)
      delete this;
    return left;
  }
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

  // The string is newly allocated for each call and, by the COM rule for out parameters, is the
  // caller's to free.
  win::HRESULT GetScriptsDirectory(win::BSTR* folder) override {
    *folder = win::AnsiToBstr("C:\\Guided Scripts");
    return win::S_OK;
  }
  win::HRESULT SetScriptsDirectory(win::BSTR) override { return win::E_NOTIMPL; }
  win::HRESULT MakeScripts() override { return win::E_NOTIMPL; }
  win::HRESULT Cancel() override { return win::E_NOTIMPL; }
  win::HRESULT MakeScriptsWithStatus(win::IUnknown*) override { return win::E_NOTIMPL; }
  win::HRESULT GetMultiUser(win::LONG*) override { return win::E_NOTIMPL; }
  win::HRESULT SetMultiUser(win::LONG) override { return win::E_NOTIMPL; }
  win::HRESULT GetStatus(win::IUnknown**) override { return win::E_NOTIMPL; }

 private:
  virtual ~GuidedMigration() = default;
  std::atomic<win::ULONG> references_{1};
};

// The one factory is a static object, so its reference counts are constant and Release never
// destroys it.
class Factory : public win::IClassFactory {
 public:
  win::HRESULT QueryInterface(win::REFIID, void** object) override {
    *object = this;
    return win::S_OK;
  }
  win::ULONG AddRef() override { return 1; }
  win::ULONG Release() override { return 1; }
  win::HRESULT CreateInstance(win::IUnknown*, win::REFIID iid, void** object) override {
    auto* migration = new GuidedMigration;
    const win::HRESULT result = migration->QueryInterface(iid, object);
    // Drops the creator's reference. On success the count goes 1, 2, 1 and the caller holds the
    // object; when the interface is refused it goes 1, 0 and the object is deleted here.
    migration->Release();
    return result;
  }
  win::HRESULT LockServer(win::BOOL) override { return win::S_OK; }
};

Factory factory;

}  // namespace

VRNL_COM_EXPORT win::HRESULT DllGetClassObject(win::REFCLSID, win::REFIID, void** object) {
  *object = &factory;
  return win::S_OK;
}
