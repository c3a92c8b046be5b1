// The class object of a COM class: creates instances of T (standalone or aggregated) and keeps the
// module loaded while locked.
#ifndef PLATFORM_COM_CLASS_FACTORY_H_
#define PLATFORM_COM_CLASS_FACTORY_H_

#include "platform/com/com_object.h"

namespace win {

template <class T>
class ClassFactory : public ComObjectRoot, public IClassFactory {
 public:
  static const InterfaceEntry* InterfaceMap() {
    static const InterfaceEntry map[] = {InterfaceEntryOf<ClassFactory, IUnknown, IClassFactory>(),
                                         InterfaceEntryOf<ClassFactory, IClassFactory>(),
                                         {}};
    return map;
  }

  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    return CreateComObject<T>(outer, iid, object);
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock)
      ModuleLock();
    else
      ModuleUnlock();
    return S_OK;
  }
};

// A new class object of T asked for `iid`.
template <class T>
HRESULT CreateClassFactory(REFIID iid, void** result) {
  return CreateComObject<ClassFactory<T>>(nullptr, iid, result);
}

}  // namespace win

#endif  // PLATFORM_COM_CLASS_FACTORY_H_
