// A SAFEARRAY shared between wrappers; the owned array is destroyed with its last wrapper.
#ifndef SHARED_ERRORS_SAFE_ARRAY_H_
#define SHARED_ERRORS_SAFE_ARRAY_H_

#include <cstddef>

#include "platform/com/safearray.h"
#include "shared/memory/reference_counter.h"

class SafeArray {
 public:
  // The array and whether the wrappers sharing it own it.
  class SafeArrayInfo : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
   public:
    SafeArrayInfo(win::SAFEARRAY* array, bool owned) : array_(array), owned_(owned) {}
    SafeArrayInfo(const SafeArrayInfo&) = delete;
    SafeArrayInfo& operator=(const SafeArrayInfo&) = delete;
    ~SafeArrayInfo() override;

    win::SAFEARRAY* GetArray() const { return array_; }
    bool IsOwned() const { return owned_; }
    void Disown() { owned_ = false; }

   private:
    win::SAFEARRAY* array_;
    bool owned_;
  };
  using InfoPtr = ShareableReferenceCounterPtr<SafeArrayInfo>;

  // The array's data for the length of a block.
  class DataAccess {
   public:
    // An array of no elements is locked too, though it has no data.
    explicit DataAccess(SafeArray& array)
        : array_(array),
          data_(array.AccessData()),
          accessed_(array.Get() && win::SUCCEEDED(array.GetResult())) {}
    DataAccess(const DataAccess&) = delete;
    DataAccess& operator=(const DataAccess&) = delete;
    ~DataAccess() {
      if (accessed_)
        array_.UnaccessData();
    }
    void* GetData() const { return data_; }

   private:
    SafeArray& array_;
    void* data_;
    bool accessed_;
  };

  SafeArray() = default;
  SafeArray(win::ULONG count, win::VARTYPE type) { Create(count, type); }
  SafeArray(win::SAFEARRAY* array, bool own) { Attach(array, own); }
  explicit SafeArray(const InfoPtr& info) : info_(info) {}
  // A deep copy of the other's array.
  SafeArray(const SafeArray& other) { Copy(other); }
  SafeArray& operator=(const SafeArray& other) {
    Copy(other);
    return *this;
  }
  virtual ~SafeArray() = default;

  virtual bool IsValid() const { return info_ && info_->GetArray(); }

  // A new owned vector of `count` elements, lower bound 0; E_OUTOFMEMORY and false on failure.
  bool Create(win::ULONG count, win::VARTYPE type);
  void Attach(win::SAFEARRAY* array, bool own);
  void Copy(const SafeArray& other);
  // Gives the array up: no wrapper sharing it destroys it any more.
  win::SAFEARRAY* Detach();
  void Clear() { info_ = InfoPtr(); }

  win::SAFEARRAY* Get() const { return info_ ? info_->GetArray() : nullptr; }
  const InfoPtr& GetInfo() const { return info_; }
  win::HRESULT GetResult() const { return result_; }

  win::ULONG GetCount(win::UINT bound_index = 0) const;
  win::UINT GetDim() const;
  win::UINT GetElemSize() const;
  // The element counts of all bounds multiplied, times the element size.
  std::size_t GetDataSize() const;

  bool GetElement(win::LONG index, void* value);
  bool PutElement(win::LONG index, const void* value);
  bool Redim(win::ULONG count);
  // Null on failure.
  void* AccessData();
  bool UnaccessData();

  // The integer type of `size` bytes; VT_EMPTY for a size no integer type has.
  static win::VARTYPE VarTypeOfInteger(int size, bool is_signed);

 private:
  bool Keep(win::HRESULT result) {
    result_ = result;
    return result == win::S_OK;
  }

  InfoPtr info_;
  win::HRESULT result_ = win::S_OK;
};

#endif  // SHARED_ERRORS_SAFE_ARRAY_H_
