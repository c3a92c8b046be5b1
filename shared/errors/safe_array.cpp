#include "shared/errors/safe_array.h"

SafeArray::SafeArrayInfo::~SafeArrayInfo() {
  if (owned_ && array_)
    win::SafeArrayDestroy(array_);
}

bool SafeArray::Create(win::ULONG count, win::VARTYPE type) {
  Clear();
  win::SAFEARRAY* array = win::SafeArrayCreateVector(type, 0, count);
  if (!array) {
    result_ = win::E_OUTOFMEMORY;
    return false;
  }
  info_ = InfoPtr(new SafeArrayInfo(array, true));
  result_ = win::S_OK;
  return true;
}

void SafeArray::Attach(win::SAFEARRAY* array, bool own) {
  Clear();
  info_ = InfoPtr(new SafeArrayInfo(array, own));
  result_ = win::S_OK;
}

void SafeArray::Copy(const SafeArray& other) {
  if (&other == this)
    return;
  const InfoPtr source = other.info_;  // keeps the other's array alive if it is ours too
  Clear();
  if (!source || !source->GetArray())
    return;
  win::SAFEARRAY* copy = nullptr;
  result_ = win::SafeArrayCopy(source->GetArray(), &copy);
  if (copy)
    info_ = InfoPtr(new SafeArrayInfo(copy, true));
}

win::SAFEARRAY* SafeArray::Detach() {
  if (!info_)
    return nullptr;
  win::SAFEARRAY* array = info_->GetArray();
  info_->Disown();
  Clear();
  return array;
}

win::ULONG SafeArray::GetCount(win::UINT bound_index) const {
  const win::SAFEARRAY* array = Get();
  if (!array || bound_index >= array->cDims)
    return 0;
  return array->rgsabound[bound_index].cElements;
}

win::UINT SafeArray::GetDim() const {
  return Get() ? win::SafeArrayGetDim(Get()) : 0;
}

win::UINT SafeArray::GetElemSize() const {
  return Get() ? win::SafeArrayGetElemsize(Get()) : 0;
}

std::size_t SafeArray::GetDataSize() const {
  const win::UINT dims = GetDim();
  std::size_t product = 0;
  for (win::UINT i = 0; i < dims; ++i) {
    const std::size_t count = GetCount(i);
    product = product == 0 ? count : product * count;
  }
  return product * GetElemSize();
}

bool SafeArray::GetElement(win::LONG index, void* value) {
  if (!Get())
    return Keep(win::E_INVALIDARG);
  return Keep(win::SafeArrayGetElement(Get(), &index, value));
}

bool SafeArray::PutElement(win::LONG index, const void* value) {
  if (!Get())
    return Keep(win::E_INVALIDARG);
  return Keep(win::SafeArrayPutElement(Get(), &index, value));
}

bool SafeArray::Redim(win::ULONG count) {
  if (!Get())
    return Keep(win::E_INVALIDARG);
  const win::SAFEARRAYBOUND bound{count, 0};
  return Keep(win::SafeArrayRedim(Get(), &bound));
}

void* SafeArray::AccessData() {
  void* data = nullptr;
  if (!Get()) {
    Keep(win::E_INVALIDARG);
    return nullptr;
  }
  return Keep(win::SafeArrayAccessData(Get(), &data)) ? data : nullptr;
}

bool SafeArray::UnaccessData() {
  if (!Get())
    return Keep(win::E_INVALIDARG);
  return Keep(win::SafeArrayUnaccessData(Get()));
}

win::VARTYPE SafeArray::VarTypeOfInteger(int size, bool is_signed) {
  switch (size) {
    case 1:
      return is_signed ? win::VT_I1 : win::VT_UI1;
    case 2:
      return is_signed ? win::VT_I2 : win::VT_UI2;
    case 4:
      return is_signed ? win::VT_I4 : win::VT_UI4;
    case 8:
      return is_signed ? win::VT_I8 : win::VT_UI8;
    default:
      return win::VT_EMPTY;
  }
}
