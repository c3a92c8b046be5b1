// The options server's classes and interfaces: the accessor through which the engine reads and
// writes options by name, and the iterator and option objects it hands out.
#ifndef SERVERS_OPTIONS_KYV_XML_ACCESS_INTERFACES_H_
#define SERVERS_OPTIONS_KYV_XML_ACCESS_INTERFACES_H_

#include <span>

#include "platform/com/dispatch_impl.h"

inline constexpr win::CLSID CLSID_KYVXMLAccessor =
    win::MakeGuid("C67F908B-F5A1-4C54-86B4-510E8DF569AC");
inline constexpr win::CLSID CLSID_KYVOptionIterator =
    win::MakeGuid("794F8390-A999-4C4C-A638-0C062270BA84");
inline constexpr win::CLSID CLSID_KYVOption = win::MakeGuid("DE171997-AD0F-4F0B-B55F-5F633436FB55");
inline constexpr win::GUID LIBID_KYVXMLACCESSLib =
    win::MakeGuid("64A4668B-1E84-4EC4-BDED-1B4818635EA6");

struct IKYVXMLAccessor : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("80014BD7-3AAA-45B1-A101-8734FC3E0929");

  virtual win::HRESULT SetFile(win::BSTR bstrFile) = 0;
  virtual win::HRESULT SetStringOption(win::BSTR bstrOption, win::BSTR bstrValue) = 0;
  virtual win::HRESULT GetStringOption(win::BSTR bstrOption, win::BSTR* bstrValue) = 0;
  virtual win::HRESULT SetBoolOption(win::BSTR bstrOption, win::VARIANT_BOOL fValue) = 0;
  virtual win::HRESULT GetBoolOption(win::BSTR bstrOption, win::VARIANT_BOOL* fValue) = 0;
  virtual win::HRESULT SetIntOption(win::BSTR bstrOption, win::LONG lValue) = 0;
  virtual win::HRESULT GetIntOption(win::BSTR bstrOption, win::LONG* lValue) = 0;

  static std::span<const win::DispatchMember<IKYVXMLAccessor>> DispatchMembers() {
    static const win::DispatchMember<IKYVXMLAccessor> members[] = {
        win::Method<&IKYVXMLAccessor::SetFile>(1, "SetFile"),
        win::Method<&IKYVXMLAccessor::SetStringOption>(2, "SetStringOption"),
        win::Method<&IKYVXMLAccessor::GetStringOption>(3, "GetStringOption"),
        win::Method<&IKYVXMLAccessor::SetBoolOption>(4, "SetBoolOption"),
        win::Method<&IKYVXMLAccessor::GetBoolOption>(5, "GetBoolOption"),
        win::Method<&IKYVXMLAccessor::SetIntOption>(6, "SetIntOption"),
        win::Method<&IKYVXMLAccessor::GetIntOption>(7, "GetIntOption"),
    };
    return members;
  }

 protected:
  ~IKYVXMLAccessor() = default;
};

struct IKYVXMLAccessor2 : IKYVXMLAccessor {
  static constexpr win::IID kIid = win::MakeGuid("485CD163-C417-4FE7-B4AA-317604F4C344");

  virtual win::HRESULT GetFile(win::BSTR* pbstrFile) = 0;
  virtual win::HRESULT SetMemoryFile() = 0;
  virtual win::HRESULT IsInitialized(win::LONG* pbInitialized) = 0;
  virtual win::HRESULT GetIterator(win::IUnknown** ppUnknownIterator) = 0;
  virtual win::HRESULT FindOption(win::BSTR bstrOption, win::IUnknown** ppUnknownIterator) = 0;
  virtual win::HRESULT Save(win::LONG* pbResult) = 0;
  virtual win::HRESULT IsAutoSaving(win::LONG* pbAutoSaving) = 0;
  virtual win::HRESULT SetAutoSaving(win::LONG bAutoSaving) = 0;
  virtual win::HRESULT GetCount(win::LONG bIncludeAdvanced, win::LONG* plCount) = 0;
  virtual win::HRESULT IsMemoryFile(win::LONG* pbMemoryFile) = 0;
  virtual win::HRESULT GetLastError(win::ULONG* pdwLastError) = 0;

  static std::span<const win::DispatchMember<IKYVXMLAccessor2>> DispatchMembers();

 protected:
  ~IKYVXMLAccessor2() = default;
};

namespace kyv_xml_access_internal {
// A method of the first interface in the dispatch table of the second.
template <auto M>
constexpr win::DispatchMember<IKYVXMLAccessor2> BaseMethod(win::DISPID id, const char* name) {
  return {id, name, win::DISPATCH_METHOD,
          [](IKYVXMLAccessor2* self, win::DISPPARAMS* params, win::VARIANT* result,
             win::UINT* argument_error) {
            return win::dispatch_internal::Invoke<M>(self, params, result, argument_error);
          }};
}
}  // namespace kyv_xml_access_internal

inline std::span<const win::DispatchMember<IKYVXMLAccessor2>> IKYVXMLAccessor2::DispatchMembers() {
  using kyv_xml_access_internal::BaseMethod;
  static const win::DispatchMember<IKYVXMLAccessor2> members[] = {
      BaseMethod<&IKYVXMLAccessor::SetFile>(1, "SetFile"),
      BaseMethod<&IKYVXMLAccessor::SetStringOption>(2, "SetStringOption"),
      BaseMethod<&IKYVXMLAccessor::GetStringOption>(3, "GetStringOption"),
      BaseMethod<&IKYVXMLAccessor::SetBoolOption>(4, "SetBoolOption"),
      BaseMethod<&IKYVXMLAccessor::GetBoolOption>(5, "GetBoolOption"),
      BaseMethod<&IKYVXMLAccessor::SetIntOption>(6, "SetIntOption"),
      BaseMethod<&IKYVXMLAccessor::GetIntOption>(7, "GetIntOption"),
      win::Method<&IKYVXMLAccessor2::GetFile>(8, "GetFile"),
      win::Method<&IKYVXMLAccessor2::SetMemoryFile>(9, "SetMemoryFile"),
      win::Method<&IKYVXMLAccessor2::IsInitialized>(10, "IsInitialized"),
      win::Method<&IKYVXMLAccessor2::GetIterator>(11, "GetIterator"),
      win::Method<&IKYVXMLAccessor2::FindOption>(12, "FindOption"),
      win::Method<&IKYVXMLAccessor2::Save>(13, "Save"),
      win::Method<&IKYVXMLAccessor2::IsAutoSaving>(14, "IsAutoSaving"),
      win::Method<&IKYVXMLAccessor2::SetAutoSaving>(15, "SetAutoSaving"),
      win::Method<&IKYVXMLAccessor2::GetCount>(16, "GetCount"),
      win::Method<&IKYVXMLAccessor2::IsMemoryFile>(17, "IsMemoryFile"),
      win::Method<&IKYVXMLAccessor2::GetLastError>(18, "GetLastError"),
  };
  return members;
}

struct IKYVOptionIterator : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("D970B51F-0A30-406B-BFC6-085234797613");

  virtual win::HRESULT IsValid(win::LONG* pbResult) = 0;
  virtual win::HRESULT Increment() = 0;
  virtual win::HRESULT GetObject(win::IUnknown** ppUnknown) = 0;

  static std::span<const win::DispatchMember<IKYVOptionIterator>> DispatchMembers() {
    static const win::DispatchMember<IKYVOptionIterator> members[] = {
        win::Method<&IKYVOptionIterator::IsValid>(1, "IsValid"),
        win::Method<&IKYVOptionIterator::Increment>(2, "Increment"),
        win::Method<&IKYVOptionIterator::GetObject>(3, "GetObject"),
    };
    return members;
  }

 protected:
  ~IKYVOptionIterator() = default;
};

struct IKYVOption : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("476F415B-F2DD-4C0A-8FBD-0996E112B9BB");

  virtual win::HRESULT GetName(win::BSTR* pbstrName) = 0;
  virtual win::HRESULT GetDisplayName(win::BSTR* pbstrDisplayName) = 0;
  virtual win::HRESULT GetGroup(win::BSTR* pbstrGroup) = 0;
  virtual win::HRESULT GetValue(win::VARIANT* pvtValue) = 0;
  virtual win::HRESULT GetIntRange(win::LONG* plMin, win::LONG* plMax, win::LONG* pbResult) = 0;
  virtual win::HRESULT SetValue(win::VARIANT vtValue) = 0;
  virtual win::HRESULT IsAdvanced(win::LONG* pbAdvanced) = 0;

  static std::span<const win::DispatchMember<IKYVOption>> DispatchMembers() {
    static const win::DispatchMember<IKYVOption> members[] = {
        win::Method<&IKYVOption::GetName>(1, "GetName"),
        win::Method<&IKYVOption::GetDisplayName>(2, "GetDisplayName"),
        win::Method<&IKYVOption::GetGroup>(3, "GetGroup"),
        win::Method<&IKYVOption::GetValue>(4, "GetValue"),
        win::MethodByReference<&IKYVOption::GetIntRange>(5, "GetIntRange"),
        win::Method<&IKYVOption::SetValue>(6, "SetValue"),
        win::Method<&IKYVOption::IsAdvanced>(7, "IsAdvanced"),
    };
    return members;
  }

 protected:
  ~IKYVOption() = default;
};

#endif  // SERVERS_OPTIONS_KYV_XML_ACCESS_INTERFACES_H_
