// Rich error information: a server that supports it (ISupportErrorInfo) sets an IErrorInfo for the
// calling thread before it returns a failure; the client takes it with GetErrorInfo.
#ifndef PLATFORM_COM_ERROR_INFO_H_
#define PLATFORM_COM_ERROR_INFO_H_

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

namespace win {

struct ISupportErrorInfo : IUnknown {
  static constexpr IID kIid = MakeGuid("DF0B3D60-548F-101B-8E65-08002B2BD119");
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID iid) = 0;

 protected:
  ~ISupportErrorInfo() = default;
};

struct IErrorInfo : IUnknown {
  static constexpr IID kIid = MakeGuid("1CF2B120-547D-101B-8E65-08002B2BD119");
  virtual HRESULT GetGUID(GUID* guid) = 0;
  virtual HRESULT GetSource(BSTR* source) = 0;
  virtual HRESULT GetDescription(BSTR* description) = 0;
  virtual HRESULT GetHelpFile(BSTR* help_file) = 0;
  virtual HRESULT GetHelpContext(DWORD* help_context) = 0;

 protected:
  ~IErrorInfo() = default;
};

struct ICreateErrorInfo : IUnknown {
  static constexpr IID kIid = MakeGuid("22F03340-547D-101B-8E65-08002B2BD119");
  virtual HRESULT SetGUID(REFGUID guid) = 0;
  virtual HRESULT SetSource(LPOLESTR source) = 0;
  virtual HRESULT SetDescription(LPOLESTR description) = 0;
  virtual HRESULT SetHelpFile(LPOLESTR help_file) = 0;
  virtual HRESULT SetHelpContext(DWORD help_context) = 0;

 protected:
  ~ICreateErrorInfo() = default;
};

inline constexpr const IID& IID_ISupportErrorInfo = ISupportErrorInfo::kIid;
inline constexpr const IID& IID_IErrorInfo = IErrorInfo::kIid;
inline constexpr const IID& IID_ICreateErrorInfo = ICreateErrorInfo::kIid;

// A new, empty error object.
HRESULT CreateErrorInfo(ICreateErrorInfo** info);
// Replaces the calling thread's error object (null clears it); `reserved` must be 0.
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
// Takes the calling thread's error object (S_FALSE and null when there is none); the thread's
// slot is cleared.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);

// Sets an error object with this description and source for the calling thread and returns `hr`,
// as a server method does before it returns a failure.
HRESULT ReportComError(HRESULT hr,
                       std::u16string_view description,
                       std::u16string_view source = {},
                       REFGUID iid = GUID_NULL);

}  // namespace win

#endif  // PLATFORM_COM_ERROR_INFO_H_
