// Scaffolding of a COM class in place of ATL's: a thread-safe reference count, an interface map
// that answers QueryInterface in the order it lists, creation as a standalone object or as the
// inner object of an aggregate, and the module lock each live object holds.
//
//   class Engine : public ComObjectRoot, public IEngine, public IConnectionPointContainer {
//    public:
//     static const InterfaceEntry* InterfaceMap() {
//       static const InterfaceEntry map[] = {
//           InterfaceEntryOf<Engine, IDispatch, IEngine>(), InterfaceEntryOf<Engine, IEngine>(),
//           AggregateEntryOf<Engine, IMarshal, &Engine::marshaler_>(), {}};
//       return map;
//     }
//   };
//   ComPtr<IEngine> engine;  CreateComObject<Engine>(nullptr, uuidof<IEngine>(), ...);
#ifndef PLATFORM_COM_COM_OBJECT_H_
#define PLATFORM_COM_COM_OBJECT_H_

#include <atomic>
#include <new>
#include <type_traits>

#include "platform/com/com_ptr.h"
#include "platform/com/unknown.h"

namespace win {

// The lock count of the module (component) that holds the code; DllCanUnloadNow answers from it.
// Each shared library of components has its own count.
namespace com_internal {
inline std::atomic<LONG> module_locks{0};
}  // namespace com_internal

inline void ModuleLock() {
  com_internal::module_locks.fetch_add(1);
}
inline void ModuleUnlock() {
  com_internal::module_locks.fetch_sub(1);
}
inline LONG ModuleLockCount() {
  return com_internal::module_locks.load();
}

// One line of an interface map: the IID and how to reach the interface from the object. The map
// ends with an entry whose iid is null. The first entry gives the object's identity (IUnknown).
struct InterfaceEntry {
  const IID* iid = nullptr;
  // Stores the interface in *result (adding a reference), or answers for a delegate.
  HRESULT (*query)(void* object, REFIID iid, void** result) = nullptr;
};

// `Interface` reached through base `Via` of `Class` (e.g. IDispatch through a dual interface).
template <class Class, class Interface, class Via = Interface>
constexpr InterfaceEntry InterfaceEntryOf() {
  return {&uuidof<Interface>(), [](void* object, REFIID, void** result) -> HRESULT {
            Interface* pointer = static_cast<Via*>(static_cast<Class*>(object));
            pointer->AddRef();
            *result = pointer;
            return S_OK;
          }};
}

// `Interface` answered by an aggregated inner object kept in `Member` (a ComPtr<IUnknown>).
template <class Class, class Interface, ComPtr<IUnknown> Class::*Member>
constexpr InterfaceEntry AggregateEntryOf() {
  return {&uuidof<Interface>(), [](void* object, REFIID iid, void** result) -> HRESULT {
            const ComPtr<IUnknown>& inner = static_cast<Class*>(object)->*Member;
            if (!inner) {
              *result = nullptr;
              return E_NOINTERFACE;
            }
            return inner->QueryInterface(iid, result);
          }};
}

// The state every COM class shares: its count and its controlling unknown.
class ComObjectRoot {
 public:
  // Called once the object is fully built and counted; a failure destroys it.
  HRESULT FinalConstruct() { return S_OK; }
  // Called before the object is destroyed.
  void FinalRelease() {}

  // The outer object when aggregated, else the object itself.
  IUnknown* GetControllingUnknown() const { return controlling_; }

  // Classes that must not be aggregated set this to false.
  static constexpr bool kAggregatable = true;
  // Objects of the runtime itself (not of a component) set this to false: they hold no module
  // lock.
  static constexpr bool kLocksModule = true;

 protected:
  ComObjectRoot() = default;
  ComObjectRoot(const ComObjectRoot&) = delete;
  ComObjectRoot& operator=(const ComObjectRoot&) = delete;

  ULONG InternalAddRef() { return references_.fetch_add(1) + 1; }
  ULONG InternalRelease() { return references_.fetch_sub(1) - 1; }
  static HRESULT QueryThroughMap(void* object,
                                 const InterfaceEntry* map,
                                 REFIID iid,
                                 void** result) {
    if (!result)
      return E_POINTER;
    *result = nullptr;
    if (iid == IID_IUnknown)
      return map[0].query(object, iid, result);
    for (const InterfaceEntry* entry = map; entry->iid; ++entry) {
      if (*entry->iid == iid)
        return entry->query(object, iid, result);
    }
    return E_NOINTERFACE;
  }

  template <class>
  friend class ComObject;
  template <class>
  friend class AggregatedComObject;

  std::atomic<ULONG> references_{0};
  IUnknown* controlling_ = nullptr;
};

// A standalone object of class T: the IUnknown methods and the object's lifetime.
template <class T>
class ComObject final : public T {
 public:
  ComObject() {
    if constexpr (T::kLocksModule)
      ModuleLock();
    this->controlling_ = Identity();
  }
  ~ComObject() {
    this->FinalRelease();
    if constexpr (T::kLocksModule)
      ModuleUnlock();
  }

  HRESULT QueryInterface(REFIID iid, void** result) override {
    return this->QueryThroughMap(static_cast<T*>(this), T::InterfaceMap(), iid, result);
  }
  ULONG AddRef() override { return this->InternalAddRef(); }
  ULONG Release() override {
    ULONG count = this->InternalRelease();
    if (count == 0)
      delete this;
    return count;
  }

  // A new object with no reference yet held (the caller's QueryInterface takes the first), or
  // the FinalConstruct failure.
  static HRESULT CreateInstance(ComObject** result) {
    *result = nullptr;
    auto* object = new (std::nothrow) ComObject;
    if (!object)
      return E_OUTOFMEMORY;
    // Counted while FinalConstruct runs, so references it hands out do not destroy the object.
    object->InternalAddRef();
    HRESULT hr = object->FinalConstruct();
    object->InternalRelease();
    if (FAILED(hr)) {
      delete object;
      return hr;
    }
    *result = object;
    return S_OK;
  }

 private:
  IUnknown* Identity() {
    void* unknown = nullptr;
    this->QueryThroughMap(static_cast<T*>(this), T::InterfaceMap(), IID_IUnknown, &unknown);
    this->InternalRelease();
    return static_cast<IUnknown*>(unknown);
  }
};

// The inner object of an aggregate: its own IUnknown (non-delegating) counts the inner object,
// while every interface of T delegates its IUnknown methods to the outer object.
template <class T>
class AggregatedComObject final : public IUnknown {
 public:
  explicit AggregatedComObject(IUnknown* outer) {
    if constexpr (T::kLocksModule)
      ModuleLock();
    contained_.controlling_ = outer;
  }
  ~AggregatedComObject() {
    contained_.FinalRelease();
    if constexpr (T::kLocksModule)
      ModuleUnlock();
  }

  HRESULT QueryInterface(REFIID iid, void** result) override {
    if (!result)
      return E_POINTER;
    if (iid == IID_IUnknown) {
      AddRef();
      *result = static_cast<IUnknown*>(this);
      return S_OK;
    }
    return contained_.QueryThroughMap(static_cast<T*>(&contained_), T::InterfaceMap(), iid, result);
  }
  ULONG AddRef() override { return contained_.InternalAddRef(); }
  ULONG Release() override {
    ULONG count = contained_.InternalRelease();
    if (count == 0)
      delete this;
    return count;
  }

  static HRESULT CreateInstance(IUnknown* outer, AggregatedComObject** result) {
    *result = nullptr;
    auto* object = new (std::nothrow) AggregatedComObject(outer);
    if (!object)
      return E_OUTOFMEMORY;
    object->contained_.InternalAddRef();
    HRESULT hr = object->contained_.FinalConstruct();
    object->contained_.InternalRelease();
    if (FAILED(hr)) {
      delete object;
      return hr;
    }
    *result = object;
    return S_OK;
  }

 private:
  class Contained final : public T {
   public:
    HRESULT QueryInterface(REFIID iid, void** result) override {
      return this->controlling_->QueryInterface(iid, result);
    }
    ULONG AddRef() override { return this->controlling_->AddRef(); }
    ULONG Release() override { return this->controlling_->Release(); }

    friend class AggregatedComObject;
  };

  Contained contained_;
};

// Creates an object of class T and asks it for `iid`: standalone, or as the inner object of
// `outer` (then `iid` must be IUnknown, else CLASS_E_NOAGGREGATION, as for classes that refuse
// aggregation).
template <class T>
HRESULT CreateComObject(IUnknown* outer, REFIID iid, void** result) {
  if (!result)
    return E_POINTER;
  *result = nullptr;
  if (outer) {
    if (!T::kAggregatable || iid != IID_IUnknown)
      return CLASS_E_NOAGGREGATION;
    AggregatedComObject<T>* object;
    HRESULT hr = AggregatedComObject<T>::CreateInstance(outer, &object);
    if (FAILED(hr))
      return hr;
    object->AddRef();
    *result = static_cast<IUnknown*>(object);
    return S_OK;
  }
  ComObject<T>* object;
  HRESULT hr = ComObject<T>::CreateInstance(&object);
  if (FAILED(hr))
    return hr;
  object->AddRef();
  hr = object->QueryInterface(iid, result);
  object->Release();
  return hr;
}

template <class T, class Interface>
HRESULT CreateComObject(Interface** result) {
  return CreateComObject<T>(nullptr, uuidof<Interface>(), reinterpret_cast<void**>(result));
}

}  // namespace win

#endif  // PLATFORM_COM_COM_OBJECT_H_
