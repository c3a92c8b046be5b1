#include "platform/com/variant.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"

namespace win {
namespace {

bool IsNumericType(VARTYPE type) {
  switch (type) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_INT:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BOOL:
    case VT_ERROR:
      return true;
    default:
      return false;
  }
}

bool IsKnownType(VARTYPE type) {
  VARTYPE base = type & VT_TYPEMASK;
  if (type & (VT_ARRAY | VT_BYREF)) {
    if (type & ~(VT_ARRAY | VT_BYREF | VT_TYPEMASK))
      return false;
    return base == VT_VARIANT || (base != VT_EMPTY && base != VT_NULL && IsKnownType(base));
  }
  return type == VT_EMPTY || type == VT_NULL || IsNumericType(type) || type == VT_BSTR ||
         type == VT_DISPATCH || type == VT_UNKNOWN;
}

// A numeric value on its way between two types.
struct Number {
  enum Kind { kSigned, kUnsigned, kReal } kind = kSigned;
  long long integer = 0;
  unsigned long long natural = 0;
  double real = 0;
};

// The value a VT_BYREF variant refers to, as a plain variant (no ownership taken).
VARIANT Dereference(const VARIANT& source) {
  if (!(source.vt & VT_BYREF))
    return source;
  VARTYPE base = source.vt & ~VT_BYREF;
  if (base == VT_VARIANT)
    return Dereference(*source.pvarVal);
  VARIANT value{};
  value.vt = base;
  if (base & VT_ARRAY) {
    value.parray = *source.pparray;
    return value;
  }
  switch (base) {
    case VT_I1:
    case VT_UI1:
      value.bVal = *source.pbVal;
      break;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      value.iVal = *source.piVal;
      break;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
      value.lVal = *source.plVal;
      break;
    case VT_R4:
      value.fltVal = *source.pfltVal;
      break;
    case VT_I8:
    case VT_UI8:
      value.llVal = *source.pllVal;
      break;
    case VT_R8:
    case VT_DATE:
      value.dblVal = *source.pdblVal;
      break;
    case VT_BSTR:
      value.bstrVal = *source.pbstrVal;
      break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      value.punkVal = *source.ppunkVal;
      break;
    default:
      value.vt = VT_EMPTY;
  }
  return value;
}

Number Signed(long long v) {
  return {Number::kSigned, v, 0, 0};
}
Number Unsigned(unsigned long long v) {
  return {Number::kUnsigned, 0, v, 0};
}
Number Real(double v) {
  return {Number::kReal, 0, 0, v};
}

// Text as a number: optional blanks, sign, digits, fraction and exponent; nothing else.
HRESULT ParseNumber(BSTR text, Number* number) {
  auto ansi = BstrToAnsi(text);
  if (!ansi)
    return DISP_E_TYPEMISMATCH;
  std::string s = *ansi;
  std::size_t first = s.find_first_not_of(" \t");
  std::size_t last = s.find_last_not_of(" \t");
  if (first == std::string::npos)
    return DISP_E_TYPEMISMATCH;
  s = s.substr(first, last - first + 1);
  const char* begin = s.data();
  const char* end = begin + s.size();
  long long integer;
  auto [ptr, ec] = std::from_chars(begin + (*begin == '+'), end, integer);
  if (ec == std::errc() && ptr == end) {
    *number = Signed(integer);
    return S_OK;
  }
  unsigned long long natural;
  auto [uptr, uec] = std::from_chars(begin + (*begin == '+'), end, natural);
  if (uec == std::errc() && uptr == end) {
    *number = Unsigned(natural);
    return S_OK;
  }
  if (uec == std::errc::result_out_of_range)
    return DISP_E_OVERFLOW;
  double real;
  auto [rptr, rec] = std::from_chars(begin + (*begin == '+'), end, real);
  if (rec == std::errc::result_out_of_range)
    return DISP_E_OVERFLOW;
  if (rec != std::errc() || rptr != end || std::isnan(real) || std::isinf(real))
    return DISP_E_TYPEMISMATCH;
  *number = Real(real);
  return S_OK;
}

HRESULT ToNumber(const VARIANT& value, Number* number) {
  switch (value.vt) {
    case VT_EMPTY:
      *number = Signed(0);
      return S_OK;
    case VT_I1:
      *number = Signed(value.cVal);
      return S_OK;
    case VT_I2:
      *number = Signed(value.iVal);
      return S_OK;
    case VT_BOOL:
      *number = Signed(value.boolVal ? -1 : 0);
      return S_OK;
    case VT_I4:
    case VT_ERROR:
      *number = Signed(value.lVal);
      return S_OK;
    case VT_INT:
      *number = Signed(value.intVal);
      return S_OK;
    case VT_I8:
      *number = Signed(value.llVal);
      return S_OK;
    case VT_UI1:
      *number = Unsigned(value.bVal);
      return S_OK;
    case VT_UI2:
      *number = Unsigned(value.uiVal);
      return S_OK;
    case VT_UI4:
      *number = Unsigned(value.ulVal);
      return S_OK;
    case VT_UINT:
      *number = Unsigned(value.uintVal);
      return S_OK;
    case VT_UI8:
      *number = Unsigned(value.ullVal);
      return S_OK;
    case VT_R4:
      *number = Real(value.fltVal);
      return S_OK;
    case VT_R8:
    case VT_DATE:
      *number = Real(value.dblVal);
      return S_OK;
    case VT_BSTR:
      return ParseNumber(value.bstrVal, number);
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// An integer within [low, high]; reals round half to even, as automation rounds.
HRESULT ToInteger(const Number& number, long long low, unsigned long long high, long long* out) {
  switch (number.kind) {
    case Number::kSigned:
      if (number.integer < low ||
          (number.integer >= 0 && static_cast<unsigned long long>(number.integer) > high))
        return DISP_E_OVERFLOW;
      *out = number.integer;
      return S_OK;
    case Number::kUnsigned:
      if (number.natural > high)
        return DISP_E_OVERFLOW;
      *out = static_cast<long long>(number.natural);
      return S_OK;
    case Number::kReal: {
      double rounded = std::nearbyint(number.real);
      if (!(rounded >= static_cast<double>(low) && rounded <= static_cast<double>(high)) ||
          rounded >= 9.2233720368547758e18)
        return DISP_E_OVERFLOW;
      *out = static_cast<long long>(rounded);
      return S_OK;
    }
  }
  return DISP_E_TYPEMISMATCH;
}

HRESULT ToUnsigned64(const Number& number, ULONGLONG* out) {
  switch (number.kind) {
    case Number::kSigned:
      if (number.integer < 0)
        return DISP_E_OVERFLOW;
      *out = static_cast<unsigned long long>(number.integer);
      return S_OK;
    case Number::kUnsigned:
      *out = number.natural;
      return S_OK;
    case Number::kReal: {
      double rounded = std::nearbyint(number.real);
      if (!(rounded >= 0 && rounded < 1.8446744073709552e19))
        return DISP_E_OVERFLOW;
      *out = static_cast<unsigned long long>(rounded);
      return S_OK;
    }
  }
  return DISP_E_TYPEMISMATCH;
}

double ToReal(const Number& number) {
  switch (number.kind) {
    case Number::kSigned:
      return static_cast<double>(number.integer);
    case Number::kUnsigned:
      return static_cast<double>(number.natural);
    case Number::kReal:
      return number.real;
  }
  return 0;
}

HRESULT ToText(const VARIANT& value, USHORT flags, VARIANT* result) {
  std::string text;
  if (value.vt == VT_EMPTY) {
  } else if (value.vt == VT_BOOL) {
    if (flags & VARIANT_ALPHABOOL)
      text = value.boolVal ? "True" : "False";
    else
      text = value.boolVal ? "-1" : "0";
  } else {
    Number number;
    HRESULT hr = ToNumber(value, &number);
    if (FAILED(hr))
      return hr;
    if (number.kind == Number::kSigned) {
      text = std::to_string(number.integer);
    } else if (number.kind == Number::kUnsigned) {
      text = std::to_string(number.natural);
    } else {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, value.vt == VT_R4 ? "%.7G" : "%.15G", number.real);
      text = buffer;
    }
  }
  result->bstrVal = AnsiToBstr(text);
  return result->bstrVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT ToBool(const VARIANT& value, VARIANT* result) {
  if (value.vt == VT_BSTR) {
    auto text = BstrToAnsi(value.bstrVal);
    if (text) {
      std::string lower;
      for (char c : *text)
        lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
      if (lower == "true" || lower == "#true#") {
        result->boolVal = VARIANT_TRUE;
        return S_OK;
      }
      if (lower == "false" || lower == "#false#") {
        result->boolVal = VARIANT_FALSE;
        return S_OK;
      }
    }
  }
  Number number;
  HRESULT hr = ToNumber(value, &number);
  if (FAILED(hr))
    return hr;
  result->boolVal = ToReal(number) != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT ToNumeric(const VARIANT& value, VARTYPE type, VARIANT* result) {
  Number number;
  HRESULT hr = ToNumber(value, &number);
  if (FAILED(hr))
    return hr;
  long long integer = 0;
  switch (type) {
    case VT_I1:
      hr = ToInteger(number, -128, 127, &integer);
      result->cVal = static_cast<CHAR>(integer);
      return hr;
    case VT_UI1:
      hr = ToInteger(number, 0, 255, &integer);
      result->bVal = static_cast<BYTE>(integer);
      return hr;
    case VT_I2:
      hr = ToInteger(number, -32768, 32767, &integer);
      result->iVal = static_cast<SHORT>(integer);
      return hr;
    case VT_UI2:
      hr = ToInteger(number, 0, 65535, &integer);
      result->uiVal = static_cast<USHORT>(integer);
      return hr;
    case VT_I4:
    case VT_INT:
    case VT_ERROR:
      hr = ToInteger(number, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max(),
                     &integer);
      result->lVal = static_cast<LONG>(integer);
      return hr;
    case VT_UI4:
    case VT_UINT:
      hr = ToInteger(number, 0, std::numeric_limits<ULONG>::max(), &integer);
      result->ulVal = static_cast<ULONG>(integer);
      return hr;
    case VT_I8:
      hr = ToInteger(number, std::numeric_limits<LONGLONG>::min(),
                     std::numeric_limits<LONGLONG>::max(), &integer);
      result->llVal = integer;
      return hr;
    case VT_UI8:
      return ToUnsigned64(number, &result->ullVal);
    case VT_R4: {
      double real = ToReal(number);
      if (std::fabs(real) > std::numeric_limits<float>::max())
        return DISP_E_OVERFLOW;
      result->fltVal = static_cast<float>(real);
      return S_OK;
    }
    case VT_R8:
    case VT_DATE:
      result->dblVal = ToReal(number);
      return S_OK;
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

HRESULT ToInterface(const VARIANT& value, VARTYPE type, VARIANT* result) {
  if (value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH)
    return DISP_E_TYPEMISMATCH;
  if (!value.punkVal) {
    result->punkVal = nullptr;
    return S_OK;
  }
  const IID& iid = type == VT_DISPATCH ? IID_IDispatch : IID_IUnknown;
  HRESULT hr = value.punkVal->QueryInterface(iid, reinterpret_cast<void**>(&result->punkVal));
  return hr == E_NOINTERFACE ? DISP_E_TYPEMISMATCH : hr;
}

HRESULT Convert(const VARIANT& value, USHORT flags, VARTYPE type, VARIANT* result) {
  if (value.vt == type)
    return VariantCopy(result, &value);
  if (type == VT_EMPTY)
    return S_OK;
  if (value.vt == VT_NULL || type == VT_NULL || (type & VT_ARRAY) || (value.vt & VT_ARRAY))
    return DISP_E_TYPEMISMATCH;
  switch (type) {
    case VT_BSTR:
      return ToText(value, flags, result);
    case VT_BOOL:
      return ToBool(value, result);
    case VT_UNKNOWN:
    case VT_DISPATCH:
      return ToInterface(value, type, result);
    default:
      return ToNumeric(value, type, result);
  }
}

}  // namespace

void VariantInit(VARIANT* variant) {
  variant->vt = VT_EMPTY;
  variant->wReserved1 = variant->wReserved2 = variant->wReserved3 = 0;
  variant->llVal = 0;
}

HRESULT VariantClear(VARIANT* variant) {
  if (!variant)
    return E_INVALIDARG;
  if (!IsKnownType(variant->vt))
    return DISP_E_BADVARTYPE;
  if (!(variant->vt & VT_BYREF)) {
    if (variant->vt & VT_ARRAY) {
      HRESULT hr = SafeArrayDestroy(variant->parray);
      if (FAILED(hr))
        return hr;
    } else if (variant->vt == VT_BSTR) {
      SysFreeString(variant->bstrVal);
    } else if ((variant->vt == VT_UNKNOWN || variant->vt == VT_DISPATCH) && variant->punkVal) {
      variant->punkVal->Release();
    }
  }
  VariantInit(variant);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* destination, const VARIANT* source) {
  if (!destination || !source)
    return E_INVALIDARG;
  if (destination == source)
    return S_OK;
  if (!IsKnownType(source->vt))
    return DISP_E_BADVARTYPE;
  HRESULT hr = VariantClear(destination);
  if (FAILED(hr))
    return hr;
  VARIANT copy = *source;
  if (!(source->vt & VT_BYREF)) {
    if (source->vt & VT_ARRAY) {
      hr = SafeArrayCopy(source->parray, &copy.parray);
      if (FAILED(hr))
        return hr;
    } else if (source->vt == VT_BSTR && source->bstrVal) {
      copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
      if (!copy.bstrVal)
        return E_OUTOFMEMORY;
    } else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal) {
      source->punkVal->AddRef();
    }
  }
  *destination = copy;
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT* destination, const VARIANT* source) {
  if (!destination || !source)
    return E_INVALIDARG;
  if (!IsKnownType(source->vt))
    return DISP_E_BADVARTYPE;
  if (destination == source && !(source->vt & VT_BYREF))
    return S_OK;
  VARIANT value = Dereference(*source);
  if (destination != source)
    return VariantCopy(destination, &value);
  VARIANT copy;
  VariantInit(&copy);
  HRESULT hr = VariantCopy(&copy, &value);
  if (SUCCEEDED(hr))
    *destination = copy;
  return hr;
}

HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, USHORT flags, VARTYPE type) {
  if (!destination || !source)
    return E_INVALIDARG;
  if (!IsKnownType(source->vt) || !IsKnownType(type) || (type & VT_BYREF))
    return DISP_E_BADVARTYPE;
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = Convert(Dereference(*source), flags, type, &result);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  result.vt = type;
  hr = VariantClear(destination);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *destination = result;
  return S_OK;
}

}  // namespace win
