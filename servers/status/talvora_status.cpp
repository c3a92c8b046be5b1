#include "servers/status/talvora_status.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/com/marshal.h"
#include "platform/com/runtime.h"
#include "platform/com/variant.h"
#include "platform/win/thread.h"

using win::BSTR;
using win::HRESULT;
using win::LONG;
using win::ULONG;

namespace {

TalvoraStatus* ObjectOf(const win::ComPtr<ITalvoraStatus>& status) {
  return static_cast<TalvoraStatus*>(status.Get());
}

HRESULT CopyText(const std::u16string& text, BSTR* out) {
  if (!out || *out)
    return win::E_POINTER;
  *out = win::SysAllocStringLen(text.data(), static_cast<win::UINT>(text.size()));
  return *out ? win::S_OK : win::E_OUTOFMEMORY;
}

win::VARIANT LongArgument(LONG value) {
  win::VARIANT argument;
  win::VariantInit(&argument);
  argument.vt = win::VT_I4;
  argument.lVal = value;
  return argument;
}

}  // namespace

// Carries the own texts (not the joined ones) and the position.
class TalvoraStatus::StatusChangeEvent final : public DeferredEvent {
 public:
  explicit StatusChangeEvent(TalvoraStatus* owner)
      : DeferredEvent(&owner->notification_lock_), owner_(owner) {}

 private:
  bool Capture() override {
    status_text_ = owner_->status_text_;
    label_text_ = owner_->label_text_;
    position_ = owner_->position_;
    return true;
  }
  void Fire(LONG) override {
    win::UniqueBstr status(win::WideToBstr(status_text_));
    win::UniqueBstr label(win::WideToBstr(label_text_));
    win::VARIANT args[3];
    args[0] = LongArgument(position_);
    win::VariantInit(&args[1]);
    args[1].vt = win::VT_BSTR;
    args[1].bstrVal = label.Get();
    win::VariantInit(&args[2]);
    args[2].vt = win::VT_BSTR;
    args[2].bstrVal = status.Get();
    owner_->events_point_.FireInvoke(kStatusChangeEvent, args, 3);
    if (auto parent = owner_->NotifyParent())
      ObjectOf(parent)->RaiseChildStatusChange();
  }

  TalvoraStatus* owner_;
  std::u16string status_text_;
  std::u16string label_text_;
  LONG position_ = 0;
};

class TalvoraStatus::RangeChangeEvent final : public DeferredEvent {
 public:
  explicit RangeChangeEvent(TalvoraStatus* owner)
      : DeferredEvent(&owner->notification_lock_), owner_(owner) {}

 private:
  bool Capture() override {
    minimum_ = owner_->minimum_;
    maximum_ = owner_->maximum_;
    return true;
  }
  void Fire(LONG) override {
    win::VARIANT args[2] = {LongArgument(maximum_), LongArgument(minimum_)};
    owner_->events_point_.FireInvoke(kRangeChangeEvent, args, 2);
    if (auto parent = owner_->NotifyParent())
      ObjectOf(parent)->RaiseChildStatusChange();
  }

  TalvoraStatus* owner_;
  LONG minimum_ = 0;
  LONG maximum_ = 0;
};

// Carries the own cancelled flag as the listeners see it: clear while uninterruptable.
class TalvoraStatus::CancelChangeEvent final : public DeferredEvent {
 public:
  explicit CancelChangeEvent(TalvoraStatus* owner) : owner_(owner) {}

 private:
  bool Capture() override {
    SetCapturedValue(owner_->cancelled_ && !owner_->uninterruptable_ ? 1 : 0);
    return true;
  }
  void Fire(LONG value) override {
    win::VARIANT args[1] = {LongArgument(value)};
    owner_->events_point_.FireInvoke(kCancelChangeEvent, args, 1);
    if (auto parent = owner_->NotifyParent())
      ObjectOf(parent)->RaiseCancelChangeFromChild();
  }

  TalvoraStatus* owner_;
};

class TalvoraStatus::FinishChangeEvent final : public DeferredEvent {
 public:
  explicit FinishChangeEvent(TalvoraStatus* owner) : owner_(owner) {}

 private:
  bool Capture() override {
    SetCapturedValue(owner_->finished_);
    return true;
  }
  void Fire(LONG value) override {
    win::VARIANT args[1] = {LongArgument(value)};
    owner_->events_point_.FireInvoke(kFinishChangeEvent, args, 1);
    if (auto parent = owner_->NotifyParent())
      ObjectOf(parent)->RaiseChildStatusChange();
  }

  TalvoraStatus* owner_;
};

// StatusReset and ChildStatusChange: no arguments.
class TalvoraStatus::PlainEvent final : public DeferredEvent {
 public:
  PlainEvent(TalvoraStatus* owner, win::DISPID id) : owner_(owner), id_(id) {}

 private:
  void Fire(LONG) override {
    owner_->events_point_.FireInvoke(id_, nullptr, 0);
    if (auto parent = owner_->NotifyParent())
      ObjectOf(parent)->RaiseChildStatusChange();
  }

  TalvoraStatus* owner_;
  win::DISPID id_;
};

StatusEventsPoint::StatusEventsPoint(TalvoraStatus* owner)
    : owner_(owner), sinks_(owner, _ITalvoraStatusEvents::kIid) {}

HRESULT StatusEventsPoint::QueryInterface(win::REFIID iid, void** object) {
  if (!object)
    return win::E_POINTER;
  if (iid == win::IID_IUnknown || iid == win::IID_IConnectionPoint) {
    AddRef();
    *object = static_cast<win::IConnectionPoint*>(this);
    return win::S_OK;
  }
  *object = nullptr;
  return win::E_NOINTERFACE;
}

ULONG StatusEventsPoint::AddRef() {
  return sinks_.AddRef();
}

ULONG StatusEventsPoint::Release() {
  return sinks_.Release();
}

HRESULT StatusEventsPoint::GetConnectionInterface(win::IID* iid) {
  return sinks_.GetConnectionInterface(iid);
}

HRESULT StatusEventsPoint::GetConnectionPointContainer(win::IConnectionPointContainer** container) {
  return sinks_.GetConnectionPointContainer(container);
}

HRESULT StatusEventsPoint::Advise(win::IUnknown* sink, win::DWORD* cookie) {
  return owner_->AdviseSink(sink, cookie);
}

HRESULT StatusEventsPoint::Unadvise(win::DWORD cookie) {
  return owner_->UnadviseSink(cookie);
}

HRESULT StatusEventsPoint::EnumConnections(win::IEnumConnections** connections) {
  return sinks_.EnumConnections(connections);
}

const win::InterfaceEntry* TalvoraStatus::InterfaceMap() {
  static const win::InterfaceEntry map[] = {
      win::InterfaceEntryOf<TalvoraStatus, win::IUnknown, ITalvoraStatus>(),
      win::InterfaceEntryOf<TalvoraStatus, win::IDispatch, ITalvoraStatus>(),
      win::InterfaceEntryOf<TalvoraStatus, ITalvoraStatus>(),
      win::InterfaceEntryOf<TalvoraStatus, win::IConnectionPointContainer>(),
      win::AggregateEntryOf<TalvoraStatus, win::IMarshal, &TalvoraStatus::marshaler_>(),
      win::InterfaceEntryOf<TalvoraStatus, ITalvoraStatusObject>(),
      {}};
  return map;
}

TalvoraStatus::TalvoraStatus()
    : events_point_(this),
      status_change_(std::make_unique<StatusChangeEvent>(this)),
      range_change_(std::make_unique<RangeChangeEvent>(this)),
      cancel_change_(std::make_unique<CancelChangeEvent>(this)),
      finish_change_(std::make_unique<FinishChangeEvent>(this)),
      status_reset_(std::make_unique<PlainEvent>(this, kStatusResetEvent)),
      child_status_change_(std::make_unique<PlainEvent>(this, kChildStatusChangeEvent)) {
  AutoExclusiveAccess guard(data_lock_);
  InitState();
}

TalvoraStatus::~TalvoraStatus() = default;

HRESULT TalvoraStatus::FinalConstruct() {
  return win::CoCreateFreeThreadedMarshaler(GetControllingUnknown(),
                                            marshaler_.ReleaseAndGetAddressOf());
}

void TalvoraStatus::FinalRelease() {
  win::ComPtr<ITalvoraStatus> parent;
  {
    std::lock_guard<std::mutex> guard(parent_mutex_);
    parent = std::move(notify_parent_);
  }
  parent = nullptr;
  child_ = nullptr;
  child_object_ = nullptr;
  marshaler_ = nullptr;
}

win::ComPtr<ITalvoraStatus> TalvoraStatus::NotifyParent() const {
  std::lock_guard<std::mutex> guard(parent_mutex_);
  return notify_parent_;
}

HRESULT TalvoraStatus::get_MinRange(LONG* value) {
  if (!value)
    return win::E_POINTER;
  AutoExclusiveAccess guard(data_lock_);
  *value = minimum_;
  return win::S_OK;
}

HRESULT TalvoraStatus::put_MinRange(LONG value) {
  AutoDeferredEvent status_change;
  AutoDeferredEvent range_change;
  AutoExclusiveAccess guard(data_lock_);
  if (value == minimum_)
    return win::S_OK;
  minimum_ = value;
  if (maximum_ < value)
    maximum_ = value;
  range_change.Assign(range_change_.get());
  if (position_ < value) {
    position_ = value;
    status_change.Assign(status_change_.get());
  }
  return win::S_OK;
}

HRESULT TalvoraStatus::get_MaxRange(LONG* value) {
  if (!value)
    return win::E_POINTER;
  AutoExclusiveAccess guard(data_lock_);
  *value = maximum_;
  return win::S_OK;
}

HRESULT TalvoraStatus::put_MaxRange(LONG value) {
  AutoDeferredEvent status_change;
  AutoDeferredEvent range_change;
  AutoExclusiveAccess guard(data_lock_);
  if (value == maximum_)
    return win::S_OK;
  maximum_ = value;
  if (minimum_ > value)
    minimum_ = value;
  range_change.Assign(range_change_.get());
  if (position_ > value) {
    position_ = value;
    status_change.Assign(status_change_.get());
  }
  return win::S_OK;
}

HRESULT TalvoraStatus::get_PercentComplete(double* value) {
  if (!value)
    return win::E_POINTER;
  AutoExclusiveAccess guard(data_lock_);
  *value = ComputePercentComplete();
  return win::S_OK;
}

HRESULT TalvoraStatus::put_PercentComplete(double percent) {
  AutoExclusiveAccess guard(data_lock_);
  if (percent < 0.0 || std::isnan(percent)) {
    position_ = minimum_;
  } else if (percent > 100.0) {
    position_ = maximum_;
  } else {
    position_ = PositionAt(percent * 0.01);
  }
  return win::S_OK;
}

HRESULT TalvoraStatus::get_Cancelled(LONG* value) {
  if (!value)
    return win::E_POINTER;
  AutoExclusiveAccess guard(data_lock_);
  *value = ComputeCancelled() ? 1 : 0;
  return win::S_OK;
}

HRESULT TalvoraStatus::put_Cancelled(LONG value) {
  AutoDeferredEvent cancel_change;
  AutoExclusiveAccess guard(data_lock_);
  if (value != cancelled_) {
    cancelled_ = value;
    if (!uninterruptable_)
      cancel_change.Assign(cancel_change_.get());
  }
  if (child_)
    child_->put_Cancelled(value);
  return win::S_OK;
}

HRESULT TalvoraStatus::get_ChildStatus(win::IUnknown** child) {
  if (!child || *child)
    return win::E_POINTER;
  AutoExclusiveAccess guard(data_lock_);
  if (finished_ || !child_)
    return win::S_FALSE;
  return child_->QueryInterface(win::IID_IUnknown, reinterpret_cast<void**>(child));
}

HRESULT TalvoraStatus::put_ChildStatus(win::IUnknown* child) {
  if (!child) {
    AutoExclusiveAccess guard(data_lock_);
    SetChild(nullptr);
    return win::S_OK;
  }
  win::ComPtr<ITalvoraStatus> status;
  HRESULT hr = child->QueryInterface(ITalvoraStatus::kIid, status.ReleaseAndGetVoidAddressOf());
  if (win::FAILED(hr))
    return hr;
  // A parent reads its child's fields directly, so children come from this server only.
  win::ComPtr<ITalvoraStatusObject> own;
  if (win::FAILED(
          child->QueryInterface(ITalvoraStatusObject::kIid, own.ReleaseAndGetVoidAddressOf())))
    return win::E_INVALIDARG;
  TalvoraStatus* object = own->Object();
  // A chain that loops would never end. Checked before this object's lock is taken, since the
  // walk locks the candidate's chain, which may hold this object's parents.
  if (object->HasDescendant(this))
    return win::E_INVALIDARG;
  AutoExclusiveAccess guard(data_lock_);
  SetChild(object);
  return win::S_OK;
}

HRESULT TalvoraStatus::get_Position(LONG* value) {
  if (!value)
    return win::E_POINTER;
  AutoExclusiveAccess guard(data_lock_);
  *value = position_;
  return win::S_OK;
}

HRESULT TalvoraStatus::put_Position(LONG value) {
  AutoDeferredEvent status_change;
  AutoExclusiveAccess guard(data_lock_);
  if (value >= minimum_ && value <= maximum_ && value != position_) {
    position_ = value;
    status_change.Assign(status_change_.get());
  }
  return win::S_OK;
}

HRESULT TalvoraStatus::get_StatusText(BSTR* text) {
  if (!text || *text)
    return win::E_POINTER;
  AutoExclusiveAccess guard(data_lock_);
  return CopyText(JoinedText(&TalvoraStatus::status_text_), text);
}

HRESULT TalvoraStatus::put_StatusText(BSTR text) {
  return PutText(status_text_, text);
}

HRESULT TalvoraStatus::get_StatusLabelText(BSTR* text) {
  if (!text || *text)
    return win::E_POINTER;
  AutoExclusiveAccess guard(data_lock_);
  return CopyText(JoinedText(&TalvoraStatus::label_text_), text);
}

HRESULT TalvoraStatus::put_StatusLabelText(BSTR text) {
  return PutText(label_text_, text);
}

HRESULT TalvoraStatus::PutText(std::u16string& field, BSTR text) {
  AutoDeferredEvent status_change;
  AutoExclusiveAccess guard(data_lock_);
  const std::u16string_view value = win::BstrView(text);
  if (field != value) {
    field.assign(value);
    status_change.Assign(status_change_.get());
  }
  return win::S_OK;
}

HRESULT TalvoraStatus::get_Finished(LONG* value) {
  if (!value)
    return win::E_POINTER;
  AutoExclusiveAccess guard(data_lock_);
  *value = finished_ && !finish_change_->IsPending() ? 1 : 0;
  return win::S_OK;
}

HRESULT TalvoraStatus::put_Finished(LONG value) {
  AutoDeferredEvent finish_change;
  AutoExclusiveAccess guard(data_lock_);
  if (value != finished_) {
    finished_ = value;
    finish_change.Assign(finish_change_.get());
  }
  return win::S_OK;
}

HRESULT TalvoraStatus::get_JoinStatusText(BSTR* text) {
  if (!text || *text)
    return win::E_POINTER;
  AutoExclusiveAccess guard(data_lock_);
  return CopyText(join_text_, text);
}

HRESULT TalvoraStatus::put_JoinStatusText(BSTR text) {
  AutoExclusiveAccess guard(data_lock_);
  if (child_)
    child_->put_JoinStatusText(text);
  join_text_.assign(win::BstrView(text));
  return win::S_OK;
}

HRESULT TalvoraStatus::get_EnabledChild(LONG* value) {
  if (!value)
    return win::E_POINTER;
  AutoExclusiveAccess guard(data_lock_);
  *value = child_enabled_;
  return win::S_OK;
}

HRESULT TalvoraStatus::put_EnabledChild(LONG value) {
  AutoExclusiveAccess guard(data_lock_);
  child_enabled_ = value;
  return win::S_OK;
}

HRESULT TalvoraStatus::get_ErrorCode(LONG* value) {
  if (!value)
    return win::E_POINTER;
  AutoExclusiveAccess guard(data_lock_);
  LONG child_error = 0;
  if (child_ && win::SUCCEEDED(child_->get_ErrorCode(&child_error)) && child_error != 0)
    *value = child_error;
  else
    *value = error_code_;
  return win::S_OK;
}

HRESULT TalvoraStatus::put_ErrorCode(LONG value) {
  AutoExclusiveAccess guard(data_lock_);
  error_code_ = value;
  return child_ ? child_->put_ErrorCode(value) : win::S_OK;
}

HRESULT TalvoraStatus::get_BeginTime(ULONG* ticks) {
  if (!ticks)
    return win::E_POINTER;
  AutoExclusiveAccess guard(data_lock_);
  *ticks = begin_time_;
  return win::S_OK;
}

HRESULT TalvoraStatus::put_BeginTime(ULONG ticks) {
  AutoExclusiveAccess guard(data_lock_);
  begin_time_ = ticks;
  return win::S_OK;
}

HRESULT TalvoraStatus::get_Uninterruptable(LONG* value) {
  if (!value)
    return win::E_POINTER;
  AutoExclusiveAccess guard(data_lock_);
  *value = uninterruptable_;
  return win::S_OK;
}

HRESULT TalvoraStatus::put_Uninterruptable(LONG value) {
  AutoDeferredEvent cancel_change;
  AutoExclusiveAccess guard(data_lock_);
  if (value != uninterruptable_) {
    uninterruptable_ = value;
    if (cancelled_)
      cancel_change.Assign(cancel_change_.get());
  }
  if (child_)
    child_->put_Uninterruptable(value);
  return win::S_OK;
}

HRESULT TalvoraStatus::SetPercentComplete(LONG numerator, LONG denominator) {
  AutoExclusiveAccess guard(data_lock_);
  if (denominator == 0)
    position_ = minimum_;
  else if (numerator >= denominator)
    position_ = maximum_;
  else
    position_ = PositionAt(static_cast<double>(numerator) / denominator);
  return win::S_OK;
}

HRESULT TalvoraStatus::IncrementStatus() {
  AutoDeferredEvent status_change;
  AutoExclusiveAccess guard(data_lock_);
  if (position_ < maximum_) {
    ++position_;
    status_change.Assign(status_change_.get());
    SetChild(nullptr);
  }
  return win::S_OK;
}

HRESULT TalvoraStatus::CreateChildStatus(LONG enable_child, win::IUnknown** child) {
  if (!child || *child)
    return win::E_POINTER;
  AutoExclusiveAccess guard(data_lock_);
  win::ComPtr<ITalvoraStatus> created;
  if (win::FAILED(win::CreateComObject<TalvoraStatus>(created.ReleaseAndGetAddressOf())))
    return win::E_OUTOFMEMORY;
  HRESULT hr = put_ChildStatus(created.Get());
  if (win::FAILED(hr))
    return hr;
  child_enabled_ = enable_child;
  created->put_Cancelled(cancelled_);
  created->put_Uninterruptable(uninterruptable_);
  win::UniqueBstr join(win::WideToBstr(join_text_));
  created->put_JoinStatusText(join.Get());
  return created->QueryInterface(win::IID_IUnknown, reinterpret_cast<void**>(child));
}

HRESULT TalvoraStatus::Reset() {
  AutoDeferredEvent status_reset;
  AutoExclusiveAccess guard(data_lock_);
  if (child_) {
    child_->put_Cancelled(0);
    UnlinkChildChain();
  }
  std::u16string join = join_text_;
  InitState();
  join_text_ = std::move(join);
  status_reset.Assign(status_reset_.get());
  return win::S_OK;
}

HRESULT TalvoraStatus::BeginEstimate() {
  AutoExclusiveAccess guard(data_lock_);
  begin_time_ = win::GetTickCount();
  return win::S_OK;
}

HRESULT TalvoraStatus::RemoveChildStatus() {
  AutoExclusiveAccess guard(data_lock_);
  SetChild(nullptr);
  return win::S_OK;
}

HRESULT TalvoraStatus::DetachStatus(LONG convert_to_percentage, win::IUnknown** copy) {
  if (!copy || *copy)
    return win::E_POINTER;
  AutoExclusiveAccess guard(data_lock_);
  win::ComPtr<ITalvoraStatus> created;
  if (win::FAILED(win::CreateComObject<TalvoraStatus>(created.ReleaseAndGetAddressOf())))
    return win::E_OUTOFMEMORY;
  TalvoraStatus* detached = ObjectOf(created);
  detached->CopyFrom(*this);
  detached->RemoveChildStatus();
  {
    AutoExclusiveAccess detached_guard(detached->data_lock_);
    detached->status_text_ = JoinedText(&TalvoraStatus::status_text_);
    detached->label_text_ = JoinedText(&TalvoraStatus::label_text_);
    if (convert_to_percentage) {
      detached->minimum_ = 0;
      detached->maximum_ = 100;
      const double position = ComputePercentComplete() + 0.5555555555555556;
      detached->position_ = std::clamp(static_cast<LONG>(position), LONG{0}, LONG{100});
    }
  }
  return created->QueryInterface(win::IID_IUnknown, reinterpret_cast<void**>(copy));
}

HRESULT TalvoraStatus::CalculateEstimate(LONG* minutes) {
  if (!minutes)
    return win::E_POINTER;
  double percent = 0.0;
  get_PercentComplete(&percent);
  AutoExclusiveAccess guard(data_lock_);
  const ULONG elapsed = win::GetTickCount() - begin_time_;
  if (finished_ || percent <= 0.0 || elapsed <= 10000) {
    *minutes = -1;
    return win::S_OK;
  }
  *minutes = static_cast<LONG>(((100.0 - percent) * elapsed + 30000.0) / (percent * 60000.0));
  return win::S_OK;
}

HRESULT TalvoraStatus::GetRange(LONG* minimum, LONG* maximum) {
  if (!minimum || !maximum)
    return win::E_POINTER;
  AutoExclusiveAccess guard(data_lock_);
  *minimum = minimum_;
  *maximum = maximum_;
  return win::S_OK;
}

HRESULT TalvoraStatus::SetRange(LONG minimum, LONG maximum) {
  if (maximum < minimum)
    return win::S_FALSE;
  AutoDeferredEvent status_change;
  AutoDeferredEvent range_change;
  AutoExclusiveAccess guard(data_lock_);
  if (minimum != minimum_ || maximum != maximum_) {
    minimum_ = minimum;
    maximum_ = maximum;
    range_change.Assign(range_change_.get());
  }
  const LONG position = std::clamp(position_, minimum_, maximum_);
  if (position != position_) {
    position_ = position;
    status_change.Assign(status_change_.get());
  }
  return win::S_OK;
}

HRESULT TalvoraStatus::EnumConnectionPoints(win::IEnumConnectionPoints** points) {
  if (points)
    *points = nullptr;
  return win::E_NOTIMPL;
}

HRESULT TalvoraStatus::FindConnectionPoint(win::REFIID iid, win::IConnectionPoint** point) {
  if (!point)
    return win::E_POINTER;
  *point = nullptr;
  if (iid != _ITalvoraStatusEvents::kIid)
    return win::CONNECT_E_NOCONNECTION;
  events_point_.AddRef();
  *point = &events_point_;
  return win::S_OK;
}

LONG TalvoraStatus::PositionAt(double fraction) const {
  const double span = static_cast<double>(maximum_) - minimum_;
  return static_cast<LONG>(minimum_ + span * std::clamp(fraction, 0.0, 1.0));
}

double TalvoraStatus::ComputePercentComplete() {
  if (finished_)
    return 100.0;
  double child_share = 0.0;
  if (child_enabled_ && child_object_) {
    AutoExclusiveAccess guard(child_object_->data_lock_);
    child_share = child_object_->ComputePercentComplete();
  }
  if (minimum_ >= maximum_)
    return 0.0;
  const double span = static_cast<double>(maximum_) - minimum_;
  const double step = 100.0 / span;
  const double done = static_cast<double>(position_) - minimum_;
  if (done >= span)
    return 100.0;
  return done * step + step * child_share * 0.01;
}

bool TalvoraStatus::ComputeCancelled() {
  if (uninterruptable_)
    return false;
  if (cancelled_)
    return true;
  if (!child_object_)
    return false;
  AutoExclusiveAccess guard(child_object_->data_lock_);
  return child_object_->ComputeCancelled();
}

std::u16string TalvoraStatus::JoinedText(std::u16string TalvoraStatus::*own) {
  if (child_object_) {
    std::u16string child_text;
    {
      AutoExclusiveAccess guard(child_object_->data_lock_);
      child_text = child_object_->JoinedText(own);
    }
    if (!child_text.empty()) {
      if (!join_text_.empty() && !(this->*own).empty())
        return this->*own + join_text_ + child_text;
      return child_text;
    }
  }
  return this->*own;
}

void TalvoraStatus::SetChild(TalvoraStatus* child) {
  if (child_) {
    UnlinkChildChain();
    if (!cancelled_) {
      LONG cancelled = 0;
      child_->get_Cancelled(&cancelled);
      cancelled_ = cancelled;
    }
    if (!error_code_) {
      LONG error = 0;
      child_->get_ErrorCode(&error);
      error_code_ = error;
    }
  }
  child_ = child ? static_cast<ITalvoraStatus*>(child) : nullptr;
  child_object_ = child;
  child_enabled_ = 1;
  if (child_ && NeedsNotification())
    LinkChildChain();
}

bool TalvoraStatus::HasDescendant(TalvoraStatus* status) {
  AutoExclusiveAccess guard(data_lock_);
  if (this == status)
    return true;
  return child_object_ && child_object_->HasDescendant(status);
}

bool TalvoraStatus::NeedsNotification() const {
  if (sink_count_ > 0)
    return true;
  std::lock_guard<std::mutex> guard(parent_mutex_);
  return notify_parent_ != nullptr;
}

void TalvoraStatus::LinkChildChain() {
  if (child_object_)
    child_object_->SetNotifyParent(this);
}

void TalvoraStatus::UnlinkChildChain() {
  if (child_object_)
    child_object_->ClearNotifyParent(this);
}

void TalvoraStatus::SetNotifyParent(TalvoraStatus* parent) {
  AutoExclusiveAccess guard(data_lock_);
  {
    std::lock_guard<std::mutex> parent_guard(parent_mutex_);
    if (notify_parent_)
      return;
    notify_parent_ = static_cast<ITalvoraStatus*>(parent);
  }
  LinkChildChain();
}

void TalvoraStatus::ClearNotifyParent(TalvoraStatus* parent) {
  AutoExclusiveAccess guard(data_lock_);
  win::ComPtr<ITalvoraStatus> dropped;
  {
    std::lock_guard<std::mutex> parent_guard(parent_mutex_);
    if (ObjectOf(notify_parent_) != parent)
      return;
    dropped = std::move(notify_parent_);
  }
  if (!NeedsNotification())
    UnlinkChildChain();
}

void TalvoraStatus::InitState() {
  child_ = nullptr;
  child_object_ = nullptr;
  position_ = 0;
  minimum_ = 0;
  maximum_ = 100;
  error_code_ = 0;
  begin_time_ = win::GetTickCount();
  uninterruptable_ = 0;
  finished_ = 0;
  cancelled_ = 0;
  child_enabled_ = 1;
  label_text_.clear();
  status_text_.clear();
  join_text_.clear();
}

void TalvoraStatus::CopyFrom(TalvoraStatus& other) {
  AutoExclusiveAccess guard(data_lock_);
  child_ = other.child_;
  child_object_ = other.child_object_;
  begin_time_ = other.begin_time_;
  position_ = other.position_;
  minimum_ = other.minimum_;
  maximum_ = other.maximum_;
  error_code_ = other.error_code_;
  cancelled_ = other.cancelled_;
  child_enabled_ = other.child_enabled_;
  finished_ = other.finished_;
  uninterruptable_ = other.uninterruptable_;
  join_text_ = other.join_text_;
  status_text_ = other.status_text_;
  label_text_ = other.label_text_;
}

void TalvoraStatus::RaiseChildStatusChange() {
  AutoDeferredEvent event;
  event.Assign(child_status_change_.get());
}

void TalvoraStatus::RaiseCancelChangeFromChild() {
  AutoDeferredEvent event;
  AutoExclusiveAccess guard(data_lock_);
  if (!cancelled_ && !uninterruptable_)
    event.Assign(cancel_change_.get());
}

HRESULT TalvoraStatus::AdviseSink(win::IUnknown* sink, win::DWORD* cookie) {
  AutoExclusiveAccess guard(data_lock_);
  HRESULT hr = events_point_.sinks_.Advise(sink, cookie);
  if (win::SUCCEEDED(hr) && ++sink_count_ == 1)
    LinkChildChain();
  return hr;
}

HRESULT TalvoraStatus::UnadviseSink(win::DWORD cookie) {
  AutoExclusiveAccess guard(data_lock_);
  HRESULT hr = events_point_.sinks_.Unadvise(cookie);
  if (win::SUCCEEDED(hr)) {
    --sink_count_;
    if (!NeedsNotification())
      UnlinkChildChain();
  }
  return hr;
}
