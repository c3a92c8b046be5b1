// SAFEARRAY: a counted, bounded array of automation values that owns its elements (BSTRs,
// interface references, VARIANTs) and refuses to be resized or destroyed while locked.
#ifndef PLATFORM_COM_SAFEARRAY_H_
#define PLATFORM_COM_SAFEARRAY_H_

#include "platform/com/variant.h"

namespace win {

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
};

inline constexpr USHORT FADF_AUTO = 0x0001;
inline constexpr USHORT FADF_STATIC = 0x0002;
inline constexpr USHORT FADF_EMBEDDED = 0x0004;
inline constexpr USHORT FADF_FIXEDSIZE = 0x0010;
inline constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
inline constexpr USHORT FADF_BSTR = 0x0100;
inline constexpr USHORT FADF_UNKNOWN = 0x0200;
inline constexpr USHORT FADF_DISPATCH = 0x0400;
inline constexpr USHORT FADF_VARIANT = 0x0800;

// `bounds[i]` goes with `indices[i]` of the element calls; index 0 varies fastest in memory.
// Null for an element type arrays cannot hold (VT_EMPTY, VT_NULL, VT_BYREF ...).
SAFEARRAY* SafeArrayCreate(VARTYPE type, UINT dims, const SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lower_bound, ULONG count);
// Frees the elements and the array; DISP_E_ARRAYISLOCKED while locked.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
// Changes the bound of the last dimension; kept elements stay, new ones are zero, dropped ones
// are freed.
HRESULT SafeArrayRedim(SAFEARRAY* array, const SAFEARRAYBOUND* new_bound);
// A deep copy of the array and its elements.
HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);
// Copies an element out: a new BSTR, an AddRef'd interface, a VariantCopy; DISP_E_BADINDEX
// outside the bounds.
HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* indices, void* value);
// Stores a copy; `value` is the BSTR, the interface pointer, the VARIANT* or a pointer to the
// number. The previous element is freed.
HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* value);
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, const LONG* indices, void** element);
HRESULT SafeArrayLock(SAFEARRAY* array);
HRESULT SafeArrayUnlock(SAFEARRAY* array);
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
UINT SafeArrayGetDim(SAFEARRAY* array);
UINT SafeArrayGetElemsize(SAFEARRAY* array);
// `dim` counts from 1.
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type);

}  // namespace win

#endif  // PLATFORM_COM_SAFEARRAY_H_
