// TSafeArray: a one-dimensional SafeArray of one element type. It is valid when an array of one
// dimension whose elements have the type's size is attached; its iterators walk the elements,
// forward or backward, and keep the array's data accessed while they live.
#ifndef SHARED_ERRORS_TYPED_SAFE_ARRAY_H_
#define SHARED_ERRORS_TYPED_SAFE_ARRAY_H_

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "shared/errors/safe_array.h"

// The variant type of the elements of a TSafeArray.
template <class T>
struct SafeArrayElement;
template <>
struct SafeArrayElement<unsigned char> {
  static constexpr win::VARTYPE kType = win::VT_UI1;
};
template <>
struct SafeArrayElement<win::IUnknown*> {
  static constexpr win::VARTYPE kType = win::VT_UNKNOWN;
};
template <>
struct SafeArrayElement<win::BSTR> {
  static constexpr win::VARTYPE kType = win::VT_BSTR;
};

template <class T>
class TSafeArray : public SafeArray {
 public:
  static constexpr win::VARTYPE kType = SafeArrayElement<T>::kType;

  // Walks the elements of the array it is made over: each element once, from the first, or from
  // the last when reversed. An invalid array has no elements to walk.
  template <class Element, class Array>
  class Walker {
   public:
    explicit Walker(Array& array, bool reversed = false)
        : access_(const_cast<TSafeArray&>(array)),
          data_(array.IsValid() ? static_cast<Element*>(access_.GetData()) : nullptr),
          count_(data_ ? array.GetCount() : 0),
          reversed_(reversed) {}
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

    // True while an element is left.
    bool IsValid() const { return position_ < count_; }
    Element& operator*() const { return data_[reversed_ ? count_ - 1 - position_ : position_]; }
    Element* operator->() const { return &**this; }
    Walker& operator++() {
      ++position_;
      return *this;
    }

   private:
    DataAccess access_;
    Element* data_;
    win::ULONG count_;
    bool reversed_;
    win::ULONG position_ = 0;
  };
  // Elements that may be changed in place.
  using ChangeIterator = Walker<T, TSafeArray>;
  using ReadIterator = Walker<const T, const TSafeArray>;

  TSafeArray() = default;
  // A new owned array of `count` elements.
  explicit TSafeArray(win::ULONG count) : SafeArray(count, kType) {}
  TSafeArray(win::SAFEARRAY* array, bool own) : SafeArray(array, own) {}
  explicit TSafeArray(const InfoPtr& info) : SafeArray(info) {}

  bool IsValid() const override {
    return SafeArray::IsValid() && GetDim() == 1 && GetElemSize() == sizeof(T);
  }
  bool Create(win::ULONG count) { return SafeArray::Create(count, kType); }
};

#endif  // SHARED_ERRORS_TYPED_SAFE_ARRAY_H_
