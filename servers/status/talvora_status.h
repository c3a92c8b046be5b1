// The status object of the status server: the progress of one long operation, with an optional
// child for the current sub-step. Reading looks down the child chain; events go up it to every
// parent that has listeners.
#ifndef SERVERS_STATUS_TALVORA_STATUS_H_
#define SERVERS_STATUS_TALVORA_STATUS_H_

#include <memory>
#include <mutex>
#include <string>

#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/connection_point.h"
#include "servers/status/deferred_event.h"
#include "shared/process/talvora_status_interface.h"

class TalvoraStatus;

// Answered only by objects of this server: a parent reads its child directly.
struct ITalvoraStatusObject : win::IUnknown {
  static constexpr win::IID kIid = win::MakeGuid("0C7A52E1-3E55-4F0B-9A1D-6B2F1C8E4D21");
  virtual TalvoraStatus* Object() = 0;

 protected:
  ~ITalvoraStatusObject() = default;
};

// The connection point of the events: advising the first sink links the child chain, and
// unadvising the last one unlinks it.
class StatusEventsPoint final : public win::IConnectionPoint {
 public:
  explicit StatusEventsPoint(TalvoraStatus* owner);

  win::HRESULT QueryInterface(win::REFIID iid, void** object) override;
  win::ULONG AddRef() override;
  win::ULONG Release() override;
  win::HRESULT GetConnectionInterface(win::IID* iid) override;
  win::HRESULT GetConnectionPointContainer(win::IConnectionPointContainer** container) override;
  win::HRESULT Advise(win::IUnknown* sink, win::DWORD* cookie) override;
  win::HRESULT Unadvise(win::DWORD cookie) override;
  win::HRESULT EnumConnections(win::IEnumConnections** connections) override;

  void FireInvoke(win::DISPID id, win::VARIANT* args, win::UINT count) {
    sinks_.FireInvoke(id, args, count);
  }

 private:
  friend class TalvoraStatus;

  TalvoraStatus* owner_;
  win::ConnectionPoint sinks_;
};

class TalvoraStatus : public win::ComObjectRoot,
                      public win::DispatchImpl<ITalvoraStatus>,
                      public win::IConnectionPointContainer,
                      public ITalvoraStatusObject {
 public:
  static const win::InterfaceEntry* InterfaceMap();

  TalvoraStatus();
  ~TalvoraStatus();
  win::HRESULT FinalConstruct();
  void FinalRelease();

  // ITalvoraStatus
  win::HRESULT get_MinRange(win::LONG* value) override;
  win::HRESULT put_MinRange(win::LONG value) override;
  win::HRESULT get_MaxRange(win::LONG* value) override;
  win::HRESULT put_MaxRange(win::LONG value) override;
  win::HRESULT get_PercentComplete(double* value) override;
  win::HRESULT put_PercentComplete(double value) override;
  win::HRESULT get_Cancelled(win::LONG* value) override;
  win::HRESULT put_Cancelled(win::LONG value) override;
  win::HRESULT get_ChildStatus(win::IUnknown** child) override;
  win::HRESULT put_ChildStatus(win::IUnknown* child) override;
  win::HRESULT get_Position(win::LONG* value) override;
  win::HRESULT put_Position(win::LONG value) override;
  win::HRESULT get_StatusText(win::BSTR* text) override;
  win::HRESULT put_StatusText(win::BSTR text) override;
  win::HRESULT get_StatusLabelText(win::BSTR* text) override;
  win::HRESULT put_StatusLabelText(win::BSTR text) override;
  win::HRESULT get_Finished(win::LONG* value) override;
  win::HRESULT put_Finished(win::LONG value) override;
  win::HRESULT get_JoinStatusText(win::BSTR* text) override;
  win::HRESULT put_JoinStatusText(win::BSTR text) override;
  win::HRESULT get_EnabledChild(win::LONG* value) override;
  win::HRESULT put_EnabledChild(win::LONG value) override;
  win::HRESULT get_ErrorCode(win::LONG* value) override;
  win::HRESULT put_ErrorCode(win::LONG value) override;
  win::HRESULT get_BeginTime(win::ULONG* ticks) override;
  win::HRESULT put_BeginTime(win::ULONG ticks) override;
  win::HRESULT get_Uninterruptable(win::LONG* value) override;
  win::HRESULT put_Uninterruptable(win::LONG value) override;
  win::HRESULT SetPercentComplete(win::LONG numerator, win::LONG denominator) override;
  win::HRESULT IncrementStatus() override;
  win::HRESULT CreateChildStatus(win::LONG enable_child, win::IUnknown** child) override;
  win::HRESULT Reset() override;
  win::HRESULT BeginEstimate() override;
  win::HRESULT RemoveChildStatus() override;
  win::HRESULT DetachStatus(win::LONG convert_to_percentage, win::IUnknown** copy) override;
  win::HRESULT CalculateEstimate(win::LONG* minutes) override;
  win::HRESULT GetRange(win::LONG* minimum, win::LONG* maximum) override;
  win::HRESULT SetRange(win::LONG minimum, win::LONG maximum) override;

  // IConnectionPointContainer
  win::HRESULT EnumConnectionPoints(win::IEnumConnectionPoints** points) override;
  win::HRESULT FindConnectionPoint(win::REFIID iid, win::IConnectionPoint** point) override;

  TalvoraStatus* Object() override { return this; }

 private:
  friend class StatusEventsPoint;
  class StatusChangeEvent;
  class RangeChangeEvent;
  class CancelChangeEvent;
  class FinishChangeEvent;
  class PlainEvent;

  // Under the data lock.
  // The position `fraction` (0 to 1) of the way from the minimum to the maximum.
  win::LONG PositionAt(double fraction) const;
  double ComputePercentComplete();
  bool ComputeCancelled();
  // The own text (`status_text_` or `label_text_`) joined with the child's joined text.
  std::u16string JoinedText(std::u16string TalvoraStatus::*own);
  void SetChild(TalvoraStatus* child);
  bool NeedsNotification() const;
  // True when `status` is this object or below it in its chain.
  bool HasDescendant(TalvoraStatus* status);
  void LinkChildChain();
  void UnlinkChildChain();
  void SetNotifyParent(TalvoraStatus* parent);
  void ClearNotifyParent(TalvoraStatus* parent);
  void InitState();
  void CopyFrom(TalvoraStatus& other);
  win::HRESULT PutText(std::u16string& field, win::BSTR text);

  // Raises a parent's event from a child's delivery: armed under the parent's data lock, delivered
  // at once after it.
  void RaiseChildStatusChange();
  win::ComPtr<ITalvoraStatus> NotifyParent() const;
  void RaiseCancelChangeFromChild();

  // Connection point hooks, under the data lock.
  win::HRESULT AdviseSink(win::IUnknown* sink, win::DWORD* cookie);
  win::HRESULT UnadviseSink(win::DWORD cookie);

  win::ComPtr<ITalvoraStatus> child_;
  TalvoraStatus* child_object_ = nullptr;
  win::ComPtr<ITalvoraStatus> notify_parent_;
  win::ULONG begin_time_ = 0;
  win::LONG position_ = 0;
  win::LONG maximum_ = 100;
  win::LONG minimum_ = 0;
  win::LONG error_code_ = 0;
  win::LONG cancelled_ = 0;
  win::LONG child_enabled_ = 1;
  win::LONG finished_ = 0;
  win::LONG uninterruptable_ = 0;
  std::u16string join_text_;
  std::u16string status_text_;
  std::u16string label_text_;

  VirtualExclusiveAccess<CriticalSection> data_lock_;
  VirtualExclusiveAccess<CriticalSection> notification_lock_;
  int sink_count_ = 0;
  StatusEventsPoint events_point_;
  // Guards the notification parent alone, so that a delivery can read it under any other lock.
  mutable std::mutex parent_mutex_;
  std::unique_ptr<StatusChangeEvent> status_change_;
  std::unique_ptr<RangeChangeEvent> range_change_;
  std::unique_ptr<CancelChangeEvent> cancel_change_;
  std::unique_ptr<FinishChangeEvent> finish_change_;
  std::unique_ptr<PlainEvent> status_reset_;
  std::unique_ptr<PlainEvent> child_status_change_;
  win::ComPtr<win::IUnknown> marshaler_;
};

#endif  // SERVERS_STATUS_TALVORA_STATUS_H_
