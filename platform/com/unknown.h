// IUnknown and IClassFactory, the two interfaces every COM object and server answers.
//
// An interface is a struct of pure virtual methods with a static `kIid`; `uuidof<I>()` gives it,
// as the compiler keyword does on Windows.
#ifndef PLATFORM_COM_UNKNOWN_H_
#define PLATFORM_COM_UNKNOWN_H_

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

namespace win {

template <class Interface>
constexpr const IID& uuidof() {
  return Interface::kIid;
}

struct IUnknown {
  static constexpr IID kIid = MakeGuid("00000000-0000-0000-C000-000000000046");

  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

  // QueryInterface for a typed pointer.
  template <class Interface>
  HRESULT QueryInterface(Interface** object) {
    return QueryInterface(uuidof<Interface>(), reinterpret_cast<void**>(object));
  }

 protected:
  ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
  static constexpr IID kIid = MakeGuid("00000001-0000-0000-C000-000000000046");

  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

inline constexpr const IID& IID_IUnknown = IUnknown::kIid;
inline constexpr const IID& IID_IClassFactory = IClassFactory::kIid;

}  // namespace win

#endif  // PLATFORM_COM_UNKNOWN_H_
