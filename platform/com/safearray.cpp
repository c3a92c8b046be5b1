#include "platform/com/safearray.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/com/dispatch.h"

namespace win {
namespace {

// The element type sits in a header in front of the descriptor.
constexpr std::size_t kHeader = 16;

VARTYPE& TypeOf(SAFEARRAY* array) {
  return *reinterpret_cast<VARTYPE*>(reinterpret_cast<char*>(array) - kHeader);
}

ULONG ElementSize(VARTYPE type) {
  switch (type) {
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
      return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_DATE:
      return 8;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
      return sizeof(void*);
    case VT_VARIANT:
      return sizeof(VARIANT);
    default:
      return 0;
  }
}

USHORT FeaturesOf(VARTYPE type) {
  switch (type) {
    case VT_BSTR:
      return FADF_HAVEVARTYPE | FADF_BSTR;
    case VT_UNKNOWN:
      return FADF_HAVEVARTYPE | FADF_UNKNOWN;
    case VT_DISPATCH:
      return FADF_HAVEVARTYPE | FADF_DISPATCH;
    case VT_VARIANT:
      return FADF_HAVEVARTYPE | FADF_VARIANT;
    default:
      return FADF_HAVEVARTYPE;
  }
}

std::size_t CountOf(const SAFEARRAY* array) {
  std::size_t count = 1;
  for (USHORT i = 0; i < array->cDims; ++i)
    count *= array->rgsabound[i].cElements;
  return count;
}

void FreeElements(VARTYPE type, void* data, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    switch (type) {
      case VT_BSTR:
        SysFreeString(static_cast<BSTR*>(data)[i]);
        break;
      case VT_UNKNOWN:
      case VT_DISPATCH:
        if (IUnknown* unknown = static_cast<IUnknown**>(data)[i])
          unknown->Release();
        break;
      case VT_VARIANT:
        VariantClear(static_cast<VARIANT*>(data) + i);
        break;
      default:
        return;
    }
  }
}

// Copies one element into zeroed storage.
HRESULT CopyElement(VARTYPE type, ULONG size, const void* from, void* to) {
  switch (type) {
    case VT_BSTR: {
      BSTR source = *static_cast<const BSTR*>(from);
      BSTR copy = source ? SysAllocStringLen(source, SysStringLen(source)) : nullptr;
      if (source && !copy)
        return E_OUTOFMEMORY;
      *static_cast<BSTR*>(to) = copy;
      return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      IUnknown* unknown = *static_cast<IUnknown* const*>(from);
      if (unknown)
        unknown->AddRef();
      *static_cast<IUnknown**>(to) = unknown;
      return S_OK;
    }
    case VT_VARIANT:
      VariantInit(static_cast<VARIANT*>(to));
      return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
    default:
      std::memcpy(to, from, size);
      return S_OK;
  }
}

SAFEARRAY* Allocate(VARTYPE type, UINT dims, const SAFEARRAYBOUND* bounds) {
  ULONG size = ElementSize(type);
  if (size == 0 || dims == 0 || dims > 0xFFFF || !bounds)
    return nullptr;
  std::size_t descriptor = sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND);
  auto* block = static_cast<char*>(std::calloc(1, kHeader + descriptor));
  if (!block)
    return nullptr;
  auto* array = reinterpret_cast<SAFEARRAY*>(block + kHeader);
  TypeOf(array) = type;
  array->cDims = static_cast<USHORT>(dims);
  array->fFeatures = FeaturesOf(type);
  array->cbElements = size;
  std::memcpy(array->rgsabound, bounds, dims * sizeof(SAFEARRAYBOUND));
  return array;
}

void FreeDescriptor(SAFEARRAY* array) {
  std::free(reinterpret_cast<char*>(array) - kHeader);
}

bool SizeFits(std::size_t count, ULONG size) {
  return count <= std::numeric_limits<std::size_t>::max() / 2 / (size ? size : 1);
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE type, UINT dims, const SAFEARRAYBOUND* bounds) {
  SAFEARRAY* array = Allocate(type, dims, bounds);
  if (!array)
    return nullptr;
  std::size_t count = 1;
  for (UINT i = 0; i < dims; ++i) {
    if (bounds[i].cElements &&
        count > std::numeric_limits<std::size_t>::max() / bounds[i].cElements) {
      FreeDescriptor(array);
      return nullptr;
    }
    count *= bounds[i].cElements;
  }
  if (!SizeFits(count, array->cbElements)) {
    FreeDescriptor(array);
    return nullptr;
  }
  if (count) {
    array->pvData = std::calloc(count, array->cbElements);
    if (!array->pvData) {
      FreeDescriptor(array);
      return nullptr;
    }
  }
  return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lower_bound, ULONG count) {
  SAFEARRAYBOUND bound{count, lower_bound};
  return SafeArrayCreate(type, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (!array)
    return S_OK;
  if (array->cLocks)
    return DISP_E_ARRAYISLOCKED;
  if (array->pvData) {
    FreeElements(TypeOf(array), array->pvData, CountOf(array));
    std::free(array->pvData);
  }
  FreeDescriptor(array);
  return S_OK;
}

HRESULT SafeArrayRedim(SAFEARRAY* array, const SAFEARRAYBOUND* new_bound) {
  if (!array || !new_bound)
    return E_INVALIDARG;
  if (array->cLocks)
    return DISP_E_ARRAYISLOCKED;
  SAFEARRAYBOUND& last = array->rgsabound[array->cDims - 1];
  std::size_t slice = 1;
  for (USHORT i = 0; i + 1 < array->cDims; ++i)
    slice *= array->rgsabound[i].cElements;
  std::size_t old_count = slice * last.cElements;
  std::size_t new_count = slice * new_bound->cElements;
  if (!SizeFits(new_count, array->cbElements))
    return E_OUTOFMEMORY;
  VARTYPE type = TypeOf(array);
  if (new_count < old_count) {
    FreeElements(type, static_cast<char*>(array->pvData) + new_count * array->cbElements,
                 old_count - new_count);
  }
  void* data = nullptr;
  if (new_count) {
    data = std::realloc(array->pvData, new_count * array->cbElements);
    if (!data)
      return E_OUTOFMEMORY;
    if (new_count > old_count) {
      std::memset(static_cast<char*>(data) + old_count * array->cbElements, 0,
                  (new_count - old_count) * array->cbElements);
    }
  } else {
    std::free(array->pvData);
  }
  array->pvData = data;
  last = *new_bound;
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy) {
  if (!copy)
    return E_INVALIDARG;
  *copy = nullptr;
  if (!array)
    return S_OK;
  SAFEARRAY* result = SafeArrayCreate(TypeOf(array), array->cDims, array->rgsabound);
  if (!result)
    return E_OUTOFMEMORY;
  std::size_t count = CountOf(array);
  VARTYPE type = TypeOf(array);
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t offset = i * array->cbElements;
    HRESULT hr = CopyElement(type, array->cbElements, static_cast<char*>(array->pvData) + offset,
                             static_cast<char*>(result->pvData) + offset);
    if (FAILED(hr)) {
      SafeArrayDestroy(result);
      return hr;
    }
  }
  *copy = result;
  return S_OK;
}

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, const LONG* indices, void** element) {
  if (!array || !indices || !element)
    return E_INVALIDARG;
  std::size_t offset = 0;
  std::size_t stride = 1;
  for (USHORT i = 0; i < array->cDims; ++i) {
    const SAFEARRAYBOUND& bound = array->rgsabound[i];
    long long relative = static_cast<long long>(indices[i]) - bound.lLbound;
    if (relative < 0 || relative >= static_cast<long long>(bound.cElements))
      return DISP_E_BADINDEX;
    offset += static_cast<std::size_t>(relative) * stride;
    stride *= bound.cElements;
  }
  *element = static_cast<char*>(array->pvData) + offset * array->cbElements;
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* indices, void* value) {
  if (!value)
    return E_INVALIDARG;
  void* element;
  HRESULT hr = SafeArrayPtrOfIndex(array, indices, &element);
  if (FAILED(hr))
    return hr;
  VARTYPE type = TypeOf(array);
  if (type == VT_VARIANT)
    VariantInit(static_cast<VARIANT*>(value));
  return CopyElement(type, array->cbElements, element, value);
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* value) {
  void* element;
  HRESULT hr = SafeArrayPtrOfIndex(array, indices, &element);
  if (FAILED(hr))
    return hr;
  VARTYPE type = TypeOf(array);
  switch (type) {
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      // The value is the BSTR or interface pointer itself.
      void* copy = nullptr;
      hr = CopyElement(type, array->cbElements, &value, &copy);
      if (FAILED(hr))
        return hr;
      FreeElements(type, element, 1);
      std::memcpy(element, &copy, sizeof copy);
      return S_OK;
    }
    case VT_VARIANT:
      return VariantCopy(static_cast<VARIANT*>(element), static_cast<const VARIANT*>(value));
    default:
      if (!value)
        return E_INVALIDARG;
      std::memcpy(element, value, array->cbElements);
      return S_OK;
  }
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
  if (!array)
    return E_INVALIDARG;
  ++array->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
  if (!array)
    return E_INVALIDARG;
  if (array->cLocks == 0)
    return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (!array || !data)
    return E_INVALIDARG;
  ++array->cLocks;
  *data = array->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
  return SafeArrayUnlock(array);
}

UINT SafeArrayGetDim(SAFEARRAY* array) {
  return array ? array->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* array) {
  return array ? array->cbElements : 0;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (!array || !bound)
    return E_INVALIDARG;
  if (dim == 0 || dim > array->cDims)
    return DISP_E_BADINDEX;
  *bound = array->rgsabound[dim - 1].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (!array || !bound)
    return E_INVALIDARG;
  if (dim == 0 || dim > array->cDims)
    return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& b = array->rgsabound[dim - 1];
  *bound = static_cast<LONG>(static_cast<long long>(b.lLbound) + b.cElements - 1);
  return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type) {
  if (!array || !type)
    return E_INVALIDARG;
  *type = TypeOf(array);
  return S_OK;
}

}  // namespace win
