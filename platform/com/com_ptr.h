// ComPtr: a counted reference to a COM interface (AddRef on copy, Release on destruction).
#ifndef PLATFORM_COM_COM_PTR_H_
#define PLATFORM_COM_COM_PTR_H_

#include <utility>

#include "platform/com/unknown.h"

namespace win {

template <class Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a new reference to `pointer`.
  ComPtr(Interface* pointer) : pointer_(pointer) { AddRefIfSet(); }
  ComPtr(const ComPtr& other) : pointer_(other.pointer_) { AddRefIfSet(); }
  ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  template <class Other>
  ComPtr(const ComPtr<Other>& other) : pointer_(other.Get()) {
    AddRefIfSet();
  }
  ~ComPtr() { Reset(); }

  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(pointer_, other.pointer_);
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }

  Interface* Get() const { return pointer_; }
  Interface* operator->() const { return pointer_; }
  Interface& operator*() const { return *pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

  // Releases the current reference, if any.
  void Reset() {
    if (Interface* old = std::exchange(pointer_, nullptr))
      old->Release();
  }
  // Takes over a reference the caller owns (no AddRef).
  void Attach(Interface* pointer) {
    Reset();
    pointer_ = pointer;
  }
  // Gives up the reference without releasing it.
  Interface* Detach() { return std::exchange(pointer_, nullptr); }

  // The address for an out parameter; releases any current reference first.
  Interface** ReleaseAndGetAddressOf() {
    Reset();
    return &pointer_;
  }
  void** ReleaseAndGetVoidAddressOf() { return reinterpret_cast<void**>(ReleaseAndGetAddressOf()); }

  // QueryInterface into `result`.
  template <class Other>
  HRESULT As(ComPtr<Other>* result) const {
    if (!pointer_)
      return E_POINTER;
    return pointer_->QueryInterface(uuidof<Other>(), result->ReleaseAndGetVoidAddressOf());
  }
  HRESULT AsIid(REFIID iid, void** result) const {
    if (!pointer_)
      return E_POINTER;
    return pointer_->QueryInterface(iid, result);
  }

  // A new reference for an out parameter.
  HRESULT CopyTo(Interface** result) const {
    if (!result)
      return E_POINTER;
    *result = pointer_;
    AddRefIfSet();
    return S_OK;
  }

  friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.pointer_ == b.pointer_; }
  friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.pointer_ == nullptr; }

 private:
  void AddRefIfSet() const {
    if (pointer_)
      pointer_->AddRef();
  }

  Interface* pointer_ = nullptr;
};

}  // namespace win

#endif  // PLATFORM_COM_COM_PTR_H_
