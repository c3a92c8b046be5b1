// IDispatch for a dual interface without type libraries: the interface lists its members (dispatch
// id, name, kind, vtable method) in a table, and DispatchImpl answers GetIDsOfNames and Invoke
// from it, converting the VARIANT arguments to the method's parameter types.
//
//   struct IEngine : IDispatch {
//     virtual HRESULT get_Status(IUnknown** status) = 0;
//     virtual HRESULT put_Status(IUnknown* status) = 0;
//     virtual HRESULT DoCommand(BSTR line, LONG* result) = 0;
//     static std::span<const DispatchMember<IEngine>> DispatchMembers() {
//       static const DispatchMember<IEngine> members[] = {
//           PropertyGet<&IEngine::get_Status>(1, "Status"),
//           PropertyPut<&IEngine::put_Status>(1, "Status"),
//           Method<&IEngine::DoCommand>(2, "DoCommand")};
//       return members;
//     }
//   };
//   class Engine : ..., public DispatchImpl<IEngine> { ... };
//
// Parameters may be LONG, ULONG, SHORT, USHORT, BYTE, LONGLONG, double, float, VARIANT_BOOL, BSTR,
// VARIANT and interface pointers; a last parameter that is a pointer to one of these (an interface
// pointer's pointer) is the result. A member made with MethodByReference has no result: each of
// its pointer parameters is an argument passed by reference (a VT_BYREF VARIANT of the pointed
// type), which the method reads and writes in the caller's own storage, as in/out texts need.
#ifndef PLATFORM_COM_DISPATCH_IMPL_H_
#define PLATFORM_COM_DISPATCH_IMPL_H_

#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "platform/com/error_info.h"

namespace win {

template <class Interface>
struct DispatchMember {
  DISPID id;
  const char* name;
  WORD kind;  // DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT or ..PUTREF
  HRESULT (*invoke)(Interface* self, DISPPARAMS* params, VARIANT* result, UINT* argument_error);
};

namespace dispatch_internal {

template <class T>
struct VarTypeOf;
template <>
struct VarTypeOf<LONG> {
  static constexpr VARTYPE kType = VT_I4;
  static LONG& Field(VARIANT& v) { return v.lVal; }
};
template <>
struct VarTypeOf<ULONG> {
  static constexpr VARTYPE kType = VT_UI4;
  static ULONG& Field(VARIANT& v) { return v.ulVal; }
};
template <>
struct VarTypeOf<SHORT> {
  static constexpr VARTYPE kType = VT_I2;
  static SHORT& Field(VARIANT& v) { return v.iVal; }
};
template <>
struct VarTypeOf<USHORT> {
  static constexpr VARTYPE kType = VT_UI2;
  static USHORT& Field(VARIANT& v) { return v.uiVal; }
};
template <>
struct VarTypeOf<BYTE> {
  static constexpr VARTYPE kType = VT_UI1;
  static BYTE& Field(VARIANT& v) { return v.bVal; }
};
template <>
struct VarTypeOf<LONGLONG> {
  static constexpr VARTYPE kType = VT_I8;
  static LONGLONG& Field(VARIANT& v) { return v.llVal; }
};
template <>
struct VarTypeOf<double> {
  static constexpr VARTYPE kType = VT_R8;
  static double& Field(VARIANT& v) { return v.dblVal; }
};
template <>
struct VarTypeOf<float> {
  static constexpr VARTYPE kType = VT_R4;
  static float& Field(VARIANT& v) { return v.fltVal; }
};

template <class T>
constexpr bool kIsInterface =
    std::is_pointer_v<T>&& std::is_base_of_v<IUnknown, std::remove_pointer_t<T>>;

// An argument on its way in: converted from the caller's VARIANT, owned until the call returns.
template <class T, class = void>
struct InArgument {
  using Traits = VarTypeOf<T>;
  ScopedVariant converted;
  HRESULT From(VARIANT* value) {
    return VariantChangeType(converted.Get(), value, 0, Traits::kType);
  }
  T Get() { return Traits::Field(*converted.Get()); }
};
template <>
struct InArgument<VARIANT_BOOL> {
  ScopedVariant converted;
  HRESULT From(VARIANT* value) { return VariantChangeType(converted.Get(), value, 0, VT_BOOL); }
  VARIANT_BOOL Get() { return converted->boolVal; }
};
template <>
struct InArgument<BSTR> {
  ScopedVariant converted;
  HRESULT From(VARIANT* value) { return VariantChangeType(converted.Get(), value, 0, VT_BSTR); }
  BSTR Get() { return converted->bstrVal; }
};
template <>
struct InArgument<VARIANT> {
  ScopedVariant copy;
  HRESULT From(VARIANT* value) { return VariantCopyInd(copy.Get(), value); }
  VARIANT Get() { return *copy.Get(); }
};
template <class T>
struct InArgument<T, std::enable_if_t<kIsInterface<T>>> {
  using Interface = std::remove_pointer_t<T>;
  ComPtr<Interface> pointer;
  HRESULT From(VARIANT* value) {
    ScopedVariant copy;
    HRESULT hr = VariantCopyInd(copy.Get(), value);
    if (FAILED(hr))
      return hr;
    if (copy->vt == VT_EMPTY || copy->vt == VT_NULL)
      return S_OK;
    if (copy->vt != VT_UNKNOWN && copy->vt != VT_DISPATCH)
      return DISP_E_TYPEMISMATCH;
    if (!copy->punkVal)
      return S_OK;
    hr = copy->punkVal->QueryInterface(uuidof<Interface>(), pointer.ReleaseAndGetVoidAddressOf());
    return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
  }
  T Get() { return pointer.Get(); }
};

// The result parameter: storage the method fills, then moved into the caller's VARIANT.
template <class T, class = void>
struct OutArgument {
  using Traits = VarTypeOf<T>;
  T value{};
  T* Address() { return &value; }
  void MoveTo(VARIANT* result) {
    result->vt = Traits::kType;
    Traits::Field(*result) = value;
  }
};
template <>
struct OutArgument<VARIANT_BOOL> {
  VARIANT_BOOL value = VARIANT_FALSE;
  VARIANT_BOOL* Address() { return &value; }
  void MoveTo(VARIANT* result) {
    result->vt = VT_BOOL;
    result->boolVal = value;
  }
};
template <>
struct OutArgument<BSTR> {
  BSTR value = nullptr;
  ~OutArgument() { SysFreeString(value); }
  BSTR* Address() { return &value; }
  void MoveTo(VARIANT* result) {
    result->vt = VT_BSTR;
    result->bstrVal = std::exchange(value, nullptr);
  }
};
template <>
struct OutArgument<VARIANT> {
  ScopedVariant value;
  VARIANT* Address() { return value.Get(); }
  void MoveTo(VARIANT* result) {
    *result = *value.Get();
    VariantInit(value.Get());
  }
};
template <class T>
struct OutArgument<T, std::enable_if_t<kIsInterface<T>>> {
  using Interface = std::remove_pointer_t<T>;
  Interface* value = nullptr;
  ~OutArgument() {
    if (value)
      value->Release();
  }
  T* Address() { return &value; }
  void MoveTo(VARIANT* result) {
    if constexpr (std::is_base_of_v<IDispatch, Interface>) {
      result->vt = VT_DISPATCH;
      result->pdispVal = std::exchange(value, nullptr);
    } else {
      result->vt = VT_UNKNOWN;
      result->punkVal = std::exchange(value, nullptr);
    }
  }
};

// Whether a VT_BYREF argument of `type` may stand for a `T*` parameter (the platform's INT and
// VARIANT_BOOL share LONG's and SHORT's types).
template <class T>
constexpr bool ReferenceTypeMatches(VARTYPE type) {
  if constexpr (std::is_same_v<T, BSTR>)
    return type == VT_BSTR;
  else if constexpr (std::is_same_v<T, VARIANT>)
    return type == VT_VARIANT;
  else if constexpr (std::is_same_v<T, LONG>)
    return type == VT_I4 || type == VT_INT;
  else if constexpr (std::is_same_v<T, SHORT>)
    return type == VT_I2 || type == VT_BOOL;
  else
    return type == VarTypeOf<T>::kType;
}

// An argument passed by reference: the method gets the caller's own storage.
template <class T>
struct ReferenceArgument {
  T* pointer = nullptr;
  HRESULT From(VARIANT* value) {
    if (!(value->vt & VT_BYREF) ||
        !ReferenceTypeMatches<T>(static_cast<VARTYPE>(value->vt & ~VT_BYREF)))
      return DISP_E_TYPEMISMATCH;
    pointer = static_cast<T*>(value->byref);
    return S_OK;
  }
  T* Get() { return pointer; }
};

template <class T>
struct IsOutParameter : std::false_type {};
template <class T>
struct IsOutParameter<T*>
    : std::bool_constant<!std::is_same_v<T, OLECHAR> && !std::is_base_of_v<IUnknown, T>> {};

// Whether the last of `Parameters` is the result (false for a method without parameters).
template <class Parameters, std::size_t kCount>
constexpr bool LastIsOutParameter() {
  if constexpr (kCount == 0)
    return false;
  else
    return IsOutParameter<std::tuple_element_t<kCount - 1, Parameters>>::value;
}

template <class F>
struct MethodTraits;
template <class Interface, class... Args>
struct MethodTraits<HRESULT (Interface::*)(Args...)> {
  using Owner = Interface;
  using Parameters = std::tuple<Args...>;
  static constexpr std::size_t kCount = sizeof...(Args);
  static constexpr bool kHasResult = LastIsOutParameter<Parameters, kCount>();
};

template <bool kByReference, class P>
using ArgumentFor = std::conditional_t<kByReference && IsOutParameter<P>::value,
                                       ReferenceArgument<std::remove_pointer_t<P>>,
                                       InArgument<std::remove_cv_t<P>>>;

template <auto M, bool kByReference>
constexpr bool kReturnsResult = !kByReference && MethodTraits<decltype(M)>::kHasResult;

template <auto M, bool kByReference>
constexpr std::size_t kInputCount = MethodTraits<decltype(M)>::kCount -
                                    (kReturnsResult<M, kByReference> ? 1 : 0);

template <auto M, bool kByReference, std::size_t... In>
HRESULT Call(typename MethodTraits<decltype(M)>::Owner* self,
             DISPPARAMS* params,
             VARIANT* result,
             UINT* argument_error,
             std::index_sequence<In...>) {
  using Traits = MethodTraits<decltype(M)>;
  using Parameters = typename Traits::Parameters;
  if (params->cArgs != kInputCount<M, kByReference>)
    return DISP_E_BADPARAMCOUNT;
  std::tuple<ArgumentFor<kByReference, std::tuple_element_t<In, Parameters>>...> inputs;
  HRESULT hr = S_OK;
  // Arguments arrive last first.
  auto convert = [&](auto& argument, std::size_t index) {
    if (FAILED(hr))
      return;
    UINT position = static_cast<UINT>(params->cArgs - 1 - index);
    hr = argument.From(&params->rgvarg[position]);
    if (FAILED(hr) && argument_error)
      *argument_error = position;
  };
  (convert(std::get<In>(inputs), In), ...);
  (void)convert;  // Unused by methods without inputs.
  if (FAILED(hr))
    return hr;
  if constexpr (kReturnsResult<M, kByReference>) {
    using ResultPointer = std::tuple_element_t<Traits::kCount - 1, Parameters>;
    OutArgument<std::remove_pointer_t<ResultPointer>> out;
    hr = (self->*M)(std::get<In>(inputs).Get()..., out.Address());
    if (SUCCEEDED(hr) && result) {
      VariantClear(result);
      out.MoveTo(result);
    }
    return hr;
  } else {
    return (self->*M)(std::get<In>(inputs).Get()...);
  }
}

template <auto M, bool kByReference = false>
HRESULT Invoke(typename MethodTraits<decltype(M)>::Owner* self,
               DISPPARAMS* params,
               VARIANT* result,
               UINT* argument_error) {
  return Call<M, kByReference>(self, params, result, argument_error,
                               std::make_index_sequence<kInputCount<M, kByReference>>());
}

}  // namespace dispatch_internal

template <auto M>
using OwnerOf = typename dispatch_internal::MethodTraits<decltype(M)>::Owner;

template <auto M>
constexpr DispatchMember<OwnerOf<M>> Method(DISPID id, const char* name) {
  return {id, name, DISPATCH_METHOD, &dispatch_internal::Invoke<M>};
}
template <auto M>
constexpr DispatchMember<OwnerOf<M>> MethodByReference(DISPID id, const char* name) {
  return {id, name, DISPATCH_METHOD, &dispatch_internal::Invoke<M, true>};
}
template <auto M>
constexpr DispatchMember<OwnerOf<M>> PropertyGet(DISPID id, const char* name) {
  return {id, name, DISPATCH_PROPERTYGET, &dispatch_internal::Invoke<M>};
}
template <auto M>
constexpr DispatchMember<OwnerOf<M>> PropertyPut(DISPID id, const char* name) {
  return {id, name, DISPATCH_PROPERTYPUT, &dispatch_internal::Invoke<M>};
}
template <auto M>
constexpr DispatchMember<OwnerOf<M>> PropertyPutRef(DISPID id, const char* name) {
  return {id, name, DISPATCH_PROPERTYPUTREF, &dispatch_internal::Invoke<M>};
}

// Finds the member by dispatch id and call kind and calls it. A method may also be reached as a
// property get (as script languages call it); a put needs its value as the one named argument
// DISPID_PROPERTYPUT. A failing method gives DISP_E_EXCEPTION with the HRESULT and the thread's
// error description in `exception` when the caller passed one, else its HRESULT.
template <class Interface>
HRESULT InvokeDispatchMember(std::span<const DispatchMember<Interface>> members,
                             Interface* self,
                             DISPID id,
                             WORD flags,
                             DISPPARAMS* params,
                             VARIANT* result,
                             EXCEPINFO* exception,
                             UINT* argument_error) {
  if (!params)
    return E_INVALIDARG;
  bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
  if (put) {
    if (params->cNamedArgs != 1 || !params->rgdispidNamedArgs ||
        params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
      return DISP_E_PARAMNOTOPTIONAL;
  } else if (params->cNamedArgs != 0) {
    return DISP_E_NONAMEDARGS;
  }
  for (const DispatchMember<Interface>& member : members) {
    if (member.id != id)
      continue;
    bool matches = put ? (member.kind & flags) != 0
                       : (member.kind & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) &&
                             (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET));
    if (!matches)
      continue;
    VARIANT scratch;
    VariantInit(&scratch);
    HRESULT hr = member.invoke(self, params, result ? result : &scratch, argument_error);
    VariantClear(&scratch);
    if (SUCCEEDED(hr) || !exception || hr == DISP_E_BADPARAMCOUNT || hr == DISP_E_TYPEMISMATCH)
      return hr;
    *exception = {};
    exception->scode = hr;
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) == S_OK) {
      info->GetDescription(&exception->bstrDescription);
      info->GetSource(&exception->bstrSource);
    }
    return DISP_E_EXCEPTION;
  }
  return DISP_E_MEMBERNOTFOUND;
}

// Dispatch ids by name, compared without regard to case (ASCII letters).
template <class Interface>
HRESULT FindDispatchIds(std::span<const DispatchMember<Interface>> members,
                        LPOLESTR* names,
                        UINT count,
                        DISPID* ids) {
  if (!names || !ids || count == 0)
    return E_INVALIDARG;
  auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
  ids[0] = DISPID_UNKNOWN;
  for (const DispatchMember<Interface>& member : members) {
    const char* a = member.name;
    const OLECHAR* b = names[0];
    while (*a && *b && fold(static_cast<unsigned char>(*a)) == fold(*b)) {
      ++a;
      ++b;
    }
    if (!*a && !*b) {
      ids[0] = member.id;
      break;
    }
  }
  for (UINT i = 1; i < count; ++i)
    ids[i] = DISPID_UNKNOWN;
  if (ids[0] == DISPID_UNKNOWN || count > 1)
    return DISP_E_UNKNOWNNAME;
  return S_OK;
}

// The IDispatch half of a dual interface `Interface`, answered from Interface::DispatchMembers().
template <class Interface>
class DispatchImpl : public Interface {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count)
      return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info)
      *info = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return FindDispatchIds<Interface>(Interface::DispatchMembers(), names, count, ids);
  }
  HRESULT Invoke(DISPID id,
                 REFIID,
                 LCID,
                 WORD flags,
                 DISPPARAMS* params,
                 VARIANT* result,
                 EXCEPINFO* exception,
                 UINT* argument_error) override {
    return InvokeDispatchMember<Interface>(Interface::DispatchMembers(), this, id, flags, params,
                                           result, exception, argument_error);
  }

 protected:
  ~DispatchImpl() = default;
};

}  // namespace win

#endif  // PLATFORM_COM_DISPATCH_IMPL_H_
