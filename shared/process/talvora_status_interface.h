// The status object's COM contract: the class of the status server, its dual interface and its
// outgoing event interface. `Status` mirrors such an object when hooked.
#ifndef SHARED_PROCESS_TALVORA_STATUS_INTERFACE_H_
#define SHARED_PROCESS_TALVORA_STATUS_INTERFACE_H_

#include <span>

#include "platform/com/dispatch_impl.h"

inline constexpr win::CLSID CLSID_TalvoraStatus =
    win::MakeGuid("F58B973F-ED73-49B5-8A7C-5AAE8964F186");
inline constexpr win::GUID LIBID_TALVORASTATUSIMPLLib =
    win::MakeGuid("AE96A42E-6B3B-460B-820D-94E5E58C9A4E");

// Members in slot order: by dispatch id, a property's get before its put. Getters answer
// E_POINTER for a null out pointer (and for a text or interface out pointer already holding one).
struct ITalvoraStatus : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("46130D7D-BC1B-4D12-9666-A0C92AE07FAE");

  virtual win::HRESULT get_MinRange(win::LONG* value) = 0;
  virtual win::HRESULT put_MinRange(win::LONG value) = 0;
  virtual win::HRESULT get_MaxRange(win::LONG* value) = 0;
  virtual win::HRESULT put_MaxRange(win::LONG value) = 0;
  virtual win::HRESULT get_PercentComplete(double* value) = 0;
  virtual win::HRESULT put_PercentComplete(double value) = 0;
  virtual win::HRESULT get_Cancelled(win::LONG* value) = 0;
  virtual win::HRESULT put_Cancelled(win::LONG value) = 0;
  virtual win::HRESULT get_ChildStatus(win::IUnknown** child) = 0;
  virtual win::HRESULT put_ChildStatus(win::IUnknown* child) = 0;
  virtual win::HRESULT get_Position(win::LONG* value) = 0;
  virtual win::HRESULT put_Position(win::LONG value) = 0;
  virtual win::HRESULT get_StatusText(win::BSTR* text) = 0;
  virtual win::HRESULT put_StatusText(win::BSTR text) = 0;
  virtual win::HRESULT get_StatusLabelText(win::BSTR* text) = 0;
  virtual win::HRESULT put_StatusLabelText(win::BSTR text) = 0;
  virtual win::HRESULT get_Finished(win::LONG* value) = 0;
  virtual win::HRESULT put_Finished(win::LONG value) = 0;
  virtual win::HRESULT get_JoinStatusText(win::BSTR* text) = 0;
  virtual win::HRESULT put_JoinStatusText(win::BSTR text) = 0;
  virtual win::HRESULT get_EnabledChild(win::LONG* value) = 0;
  virtual win::HRESULT put_EnabledChild(win::LONG value) = 0;
  virtual win::HRESULT get_ErrorCode(win::LONG* value) = 0;
  virtual win::HRESULT put_ErrorCode(win::LONG value) = 0;
  virtual win::HRESULT get_BeginTime(win::ULONG* ticks) = 0;
  virtual win::HRESULT put_BeginTime(win::ULONG ticks) = 0;
  virtual win::HRESULT get_Uninterruptable(win::LONG* value) = 0;
  virtual win::HRESULT put_Uninterruptable(win::LONG value) = 0;
  virtual win::HRESULT SetPercentComplete(win::LONG numerator, win::LONG denominator) = 0;
  virtual win::HRESULT IncrementStatus() = 0;
  virtual win::HRESULT CreateChildStatus(win::LONG enable_child, win::IUnknown** child) = 0;
  virtual win::HRESULT Reset() = 0;
  virtual win::HRESULT BeginEstimate() = 0;
  virtual win::HRESULT RemoveChildStatus() = 0;
  virtual win::HRESULT DetachStatus(win::LONG convert_to_percentage, win::IUnknown** copy) = 0;
  virtual win::HRESULT CalculateEstimate(win::LONG* minutes) = 0;
  virtual win::HRESULT GetRange(win::LONG* minimum, win::LONG* maximum) = 0;
  virtual win::HRESULT SetRange(win::LONG minimum, win::LONG maximum) = 0;

  // GetRange has two results and is reached through the interface only.
  static std::span<const win::DispatchMember<ITalvoraStatus>> DispatchMembers() {
    using S = ITalvoraStatus;
    static const win::DispatchMember<S> members[] = {
        win::PropertyGet<&S::get_MinRange>(1, "MinRange"),
        win::PropertyPut<&S::put_MinRange>(1, "MinRange"),
        win::PropertyGet<&S::get_MaxRange>(2, "MaxRange"),
        win::PropertyPut<&S::put_MaxRange>(2, "MaxRange"),
        win::PropertyGet<&S::get_PercentComplete>(3, "PercentComplete"),
        win::PropertyPut<&S::put_PercentComplete>(3, "PercentComplete"),
        win::PropertyGet<&S::get_Cancelled>(4, "Cancelled"),
        win::PropertyPut<&S::put_Cancelled>(4, "Cancelled"),
        win::PropertyGet<&S::get_ChildStatus>(5, "ChildStatus"),
        win::PropertyPut<&S::put_ChildStatus>(5, "ChildStatus"),
        win::PropertyGet<&S::get_Position>(6, "Position"),
        win::PropertyPut<&S::put_Position>(6, "Position"),
        win::PropertyGet<&S::get_StatusText>(7, "StatusText"),
        win::PropertyPut<&S::put_StatusText>(7, "StatusText"),
        win::PropertyGet<&S::get_StatusLabelText>(8, "StatusLabelText"),
        win::PropertyPut<&S::put_StatusLabelText>(8, "StatusLabelText"),
        win::PropertyGet<&S::get_Finished>(9, "Finished"),
        win::PropertyPut<&S::put_Finished>(9, "Finished"),
        win::PropertyGet<&S::get_JoinStatusText>(10, "JoinStatusText"),
        win::PropertyPut<&S::put_JoinStatusText>(10, "JoinStatusText"),
        win::PropertyGet<&S::get_EnabledChild>(11, "EnabledChild"),
        win::PropertyPut<&S::put_EnabledChild>(11, "EnabledChild"),
        win::PropertyGet<&S::get_ErrorCode>(12, "ErrorCode"),
        win::PropertyPut<&S::put_ErrorCode>(12, "ErrorCode"),
        win::PropertyGet<&S::get_BeginTime>(13, "BeginTime"),
        win::PropertyPut<&S::put_BeginTime>(13, "BeginTime"),
        win::PropertyGet<&S::get_Uninterruptable>(14, "Uninterruptable"),
        win::PropertyPut<&S::put_Uninterruptable>(14, "Uninterruptable"),
        win::Method<&S::SetPercentComplete>(15, "SetPercentComplete"),
        win::Method<&S::IncrementStatus>(16, "IncrementStatus"),
        win::Method<&S::CreateChildStatus>(17, "CreateChildStatus"),
        win::Method<&S::Reset>(18, "Reset"),
        win::Method<&S::BeginEstimate>(19, "BeginEstimate"),
        win::Method<&S::RemoveChildStatus>(20, "RemoveChildStatus"),
        win::Method<&S::DetachStatus>(21, "DetachStatus"),
        win::Method<&S::CalculateEstimate>(22, "CalculateEstimate"),
        win::Method<&S::SetRange>(24, "SetRange"),
    };
    return members;
  }

 protected:
  ~ITalvoraStatus() = default;
};

// The outgoing dispatch interface; sinks answer IDispatch::Invoke with these dispatch ids.
struct _ITalvoraStatusEvents : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("AC3BFF51-8557-42E0-A7E9-06E5B5992E24");

 protected:
  ~_ITalvoraStatusEvents() = default;
};

enum TalvoraStatusEventId : win::DISPID {
  kStatusChangeEvent = 1,       // status text, label text, position
  kRangeChangeEvent = 2,        // minimum, maximum
  kCancelChangeEvent = 3,       // cancelled flag
  kFinishChangeEvent = 4,       // finished flag
  kStatusResetEvent = 5,        // no arguments
  kChildStatusChangeEvent = 6,  // no arguments
};

#endif  // SHARED_PROCESS_TALVORA_STATUS_INTERFACE_H_
