#include "shared/process/status.h"

#include <algorithm>
#include <atomic>
#include <optional>

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"
#include "platform/res/afx_resource.h"
#include "platform/res/resource.h"
#include "platform/win/thread.h"
#include "shared/process/talvora_status_interface.h"

namespace {

std::atomic<Status::TickSource> tick_source{&win::GetTickCount};

win::DWORD Now() {
  return tick_source.load()();
}

std::string LoadText(win::UINT id) {
  return win::LoadStringText(mfc::AfxGetResourceHandle(), id).value_or(std::string());
}

// A text the object hands out, freed here; empty when it has no ANSI form.
std::string TakeText(win::BSTR text) {
  win::UniqueBstr owned(text);
  return win::BstrToAnsi(owned.Get()).value_or(std::string());
}

void PutText(ITalvoraStatus* status,
             win::HRESULT (ITalvoraStatus::*put)(win::BSTR),
             const std::string& text) {
  win::UniqueBstr value(win::AnsiToBstr(text));
  (status->*put)(value.Get());
}

std::string GetText(ITalvoraStatus* status, win::HRESULT (ITalvoraStatus::*get)(win::BSTR*)) {
  win::BSTR text = nullptr;
  if (win::FAILED((status->*get)(&text)))
    return std::string();
  return TakeText(text);
}

win::LONG GetLong(ITalvoraStatus* status,
                  win::HRESULT (ITalvoraStatus::*get)(win::LONG*),
                  win::LONG failed) {
  win::LONG value = 0;
  return win::SUCCEEDED((status->*get)(&value)) ? value : failed;
}

}  // namespace

void Status::SetTickSource(TickSource source) {
  tick_source = source ? source : &win::GetTickCount;
}

Status::Status(std::int32_t minimum, std::int32_t maximum) : maximum_(maximum), minimum_(minimum) {
  BeginEstimate();
}

Status::Status(ITalvoraStatus* status) : hooked_(status) {
  if (hooked_)
    hooked_->AddRef();
}

Status::Status(const Status& other) : ReferenceCounter(other) {
  *this = other;
}

Status::~Status() {
  Unhook();
}

Status& Status::operator=(const Status& source) {
  if (this == &source)
    return *this;
  Status& other = const_cast<Status&>(source);
  AutoExclusiveAccess guard(GetLock());
  AutoExclusiveAccess other_guard(other.GetLock());
  const StatusPtr child = other.GetChildStatus();
  const bool child_enabled = other.IsChildEnabled();
  RemoveChildStatus();
  // The source's own values are read without its child, which then goes back as it was: a copy
  // leaves its source unchanged.
  const StatusPtr others_child = other.TakeChildAside();
  SetBeginTime(other.GetBeginTime());
  SetCancelled(other.IsCancelled());
  SetErrorCode(other.GetErrorCode());
  SetFinished(other.IsFinished());
  SetJoinStatusText(other.GetJoinStatusText());
  SetMinRange(other.GetMinRange());
  SetMaxRange(other.GetMaxRange());
  SetPosition(other.GetPosition());
  SetStatusText(other.GetStatusText());
  SetStatusLabelText(other.GetStatusLabelText());
  SetUninterruptable(other.IsUninterruptable());
  other.PutChildBack(others_child, child_enabled);
  SetChildStatus(child);
  SetChildEnabled(child_enabled);
  return *this;
}

StatusPtr Status::TakeChildAside() {
  AutoExclusiveAccess guard(GetLock());
  if (!hooked_) {
    StatusPtr child;
    std::swap(child, child_);
    return child;
  }
  GetChildStatus();
  if (win::FAILED(hooked_->RemoveChildStatus()))
    return StatusPtr();
  StatusPtr child;
  std::swap(child, child_);
  return child;
}

void Status::PutChildBack(const StatusPtr& child, bool enabled) {
  AutoExclusiveAccess guard(GetLock());
  if (!child)
    return;
  if (hooked_) {
    win::ComPtr<ITalvoraStatus> object;
    if (child->GetCOMStatus(object.ReleaseAndGetAddressOf()))
      hooked_->put_ChildStatus(object.Get());
    hooked_->put_EnabledChild(enabled ? 1 : 0);
  }
  child_ = child;
  child_enabled_ = enabled;
}

StatusPtr Status::Create(ITalvoraStatus* status) const {
  return status ? StatusPtr(new Status(status)) : StatusPtr(new Status(0, 100));
}

bool Status::Hook(ITalvoraStatus* status) {
  AutoExclusiveAccess guard(GetLock());
  const bool kept_enabled = IsChildEnabled();
  const StatusPtr kept = TakeChildAside();
  win::ComPtr<ITalvoraStatus> target(status);
  bool replace = true;
  if (!target) {
    if (win::FAILED(win::CoCreateInstance(CLSID_TalvoraStatus, nullptr, win::CLSCTX_INPROC_SERVER,
                                          ITalvoraStatus::kIid,
                                          target.ReleaseAndGetVoidAddressOf()))) {
      replace = false;
    } else {
      Status mirror(target.Get());
      mirror = *this;
    }
  }
  if (replace) {
    Unhook();
    hooked_ = target.Detach();
  }
  if (kept && !GetChildStatus()) {
    SetChildStatus(kept);
    SetChildEnabled(kept_enabled);
  }
  return hooked_ != nullptr;
}

bool Status::HookUnknown(win::IUnknown* unknown) {
  if (!unknown)
    return false;
  win::ComPtr<ITalvoraStatus> status;
  if (win::FAILED(
          unknown->QueryInterface(ITalvoraStatus::kIid, status.ReleaseAndGetVoidAddressOf())) ||
      !status)
    return false;
  return Hook(status.Get());
}

void Status::Unhook() {
  AutoExclusiveAccess guard(GetLock());
  if (!hooked_)
    return;
  Status copy(*this);
  win::ComPtr<ITalvoraStatus> released;
  released.Attach(hooked_);
  hooked_ = nullptr;
  // The fields still hold what they held before the status was hooked.
  child_ = StatusPtr();
  error_code_ = 0;
  *this = copy;
}

bool Status::IsHooked() const {
  AutoExclusiveAccess guard(GetLock());
  return hooked_ != nullptr;
}

bool Status::GetCOMStatus(ITalvoraStatus** status) const {
  AutoExclusiveAccess guard(GetLock());
  *status = nullptr;
  return hooked_ && win::SUCCEEDED(hooked_->QueryInterface(ITalvoraStatus::kIid,
                                                           reinterpret_cast<void**>(status)));
}

bool Status::GetCOMUnknown(win::IUnknown** unknown) const {
  AutoExclusiveAccess guard(GetLock());
  *unknown = nullptr;
  return hooked_ && win::SUCCEEDED(hooked_->QueryInterface(win::IID_IUnknown,
                                                           reinterpret_cast<void**>(unknown)));
}

std::int32_t Status::GetMinRange() const {
  AutoExclusiveAccess guard(GetLock());
  return hooked_ ? GetLong(hooked_, &ITalvoraStatus::get_MinRange, 0) : minimum_;
}

std::int32_t Status::GetMaxRange() const {
  AutoExclusiveAccess guard(GetLock());
  return hooked_ ? GetLong(hooked_, &ITalvoraStatus::get_MaxRange, 0) : maximum_;
}

void Status::GetRange(std::int32_t* minimum, std::int32_t* maximum) const {
  AutoExclusiveAccess guard(GetLock());
  *minimum = GetMinRange();
  *maximum = GetMaxRange();
}

void Status::SetMinRange(std::int32_t value) {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_) {
    hooked_->put_MinRange(value);
    return;
  }
  minimum_ = value;
  maximum_ = std::max(maximum_, value);
  position_ = std::max(position_, value);
}

void Status::SetMaxRange(std::int32_t value) {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_) {
    hooked_->put_MaxRange(value);
    return;
  }
  maximum_ = value;
  minimum_ = std::min(minimum_, value);
  position_ = std::min(position_, value);
}

void Status::SetRange(std::int32_t minimum, std::int32_t maximum) {
  if (minimum > maximum)
    return;
  AutoExclusiveAccess guard(GetLock());
  if (hooked_) {
    if (win::SUCCEEDED(hooked_->put_MaxRange(maximum)))
      hooked_->put_MinRange(minimum);
    return;
  }
  minimum_ = minimum;
  maximum_ = maximum;
  position_ = std::clamp(position_, minimum, maximum);
}

std::int32_t Status::GetPosition() const {
  AutoExclusiveAccess guard(GetLock());
  return hooked_ ? GetLong(hooked_, &ITalvoraStatus::get_Position, 0) : position_;
}

void Status::SetPosition(std::int32_t value) {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_) {
    hooked_->put_Position(value);
    return;
  }
  if (value >= minimum_ && value <= maximum_)
    position_ = value;
}

void Status::SetPositionAndText(std::int32_t value, const std::string& text) {
  AutoExclusiveAccess guard(GetLock());
  SetPosition(value);
  SetStatusText(text);
}

void Status::IncrementStatus() {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_) {
    hooked_->IncrementStatus();
    win::ComPtr<win::IUnknown> child;
    if (hooked_->get_ChildStatus(child.ReleaseAndGetAddressOf()) != win::S_OK || !child)
      child_ = StatusPtr();
    return;
  }
  if (position_ < maximum_) {
    ++position_;
    RemoveChildStatus();
  }
}

double Status::GetPercentComplete() const {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_) {
    double percent = 0.0;
    return win::SUCCEEDED(hooked_->get_PercentComplete(&percent)) ? percent : 0.0;
  }
  if (finished_)
    return 100.0;
  double child_part = 0.0;
  if (child_enabled_ && child_)
    child_part = child_->GetPercentComplete();
  if (minimum_ >= maximum_)
    return 0.0;
  const double span = static_cast<double>(maximum_) - minimum_;
  const double done = static_cast<double>(position_) - minimum_;
  const double step = 100.0 / span;
  if (done >= span)
    return 100.0;
  return done * step + step * child_part * 0.01;
}

void Status::SetPercentComplete(double percent) {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_) {
    hooked_->put_PercentComplete(percent);
    return;
  }
  if (percent < 0.0)
    position_ = minimum_;
  else if (percent > 100.0)
    position_ = maximum_;
  else
    position_ = static_cast<std::int32_t>(
        minimum_ + percent * 0.01 * (static_cast<double>(maximum_) - minimum_));
}

void Status::SetPercentComplete(std::int32_t numerator, std::int32_t denominator) {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_) {
    hooked_->SetPercentComplete(numerator, denominator);
    return;
  }
  if (denominator == 0) {
    position_ = minimum_;
    return;
  }
  minimum_ = 0;
  maximum_ = denominator;
  if (static_cast<std::uint32_t>(numerator) >= static_cast<std::uint32_t>(denominator))
    position_ = denominator;
  else
    position_ =
        static_cast<std::int32_t>(static_cast<double>(numerator) / denominator * denominator);
}

std::string Status::CombinedText(bool label) const {
  const StatusPtr child = GetChildStatus();
  const std::string& own = label ? label_text_ : status_text_;
  if (!child)
    return own;
  const std::string child_text = label ? child->GetStatusLabelText() : child->GetStatusText();
  if (child_text.empty())
    return own;
  if (join_text_.empty() || own.empty())
    return child_text;
  return own + join_text_ + child_text;
}

std::string Status::GetStatusText() const {
  AutoExclusiveAccess guard(GetLock());
  return hooked_ ? GetText(hooked_, &ITalvoraStatus::get_StatusText) : CombinedText(false);
}

void Status::SetStatusText(const std::string& text) {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_)
    PutText(hooked_, &ITalvoraStatus::put_StatusText, text);
  else
    status_text_ = text;
}

void Status::SetStatusText(win::UINT id) {
  SetStatusText(LoadText(id));
}

std::string Status::GetStatusLabelText() const {
  AutoExclusiveAccess guard(GetLock());
  return hooked_ ? GetText(hooked_, &ITalvoraStatus::get_StatusLabelText) : CombinedText(true);
}

void Status::SetStatusLabelText(const std::string& text) {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_)
    PutText(hooked_, &ITalvoraStatus::put_StatusLabelText, text);
  else
    label_text_ = text;
}

void Status::SetStatusLabelText(win::UINT id) {
  SetStatusLabelText(LoadText(id));
}

std::string Status::GetJoinStatusText() const {
  AutoExclusiveAccess guard(GetLock());
  return hooked_ ? GetText(hooked_, &ITalvoraStatus::get_JoinStatusText) : join_text_;
}

void Status::SetJoinStatusText(const std::string& text) {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_) {
    PutText(hooked_, &ITalvoraStatus::put_JoinStatusText, text);
    return;
  }
  if (child_)
    child_->SetJoinStatusText(text);
  join_text_ = text;
}

bool Status::IsCancelled() const {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_)
    return GetLong(hooked_, &ITalvoraStatus::get_Cancelled, 1) != 0;
  if (uninterruptable_)
    return false;
  if (child_ && child_->IsCancelled())
    return true;
  return cancelled_;
}

void Status::SetCancelled(bool cancelled) {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_) {
    hooked_->put_Cancelled(cancelled ? 1 : 0);
    return;
  }
  if (child_)
    child_->SetCancelled(cancelled);
  cancelled_ = cancelled;
}

bool Status::IsFinished() const {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_)
    return GetLong(hooked_, &ITalvoraStatus::get_Finished, 1) != 0;
  return finished_;
}

void Status::SetFinished(bool finished) {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_) {
    hooked_->put_Finished(finished ? 1 : 0);
    return;
  }
  finished_ = finished;
  if (finished) {
    status_text_.clear();
    label_text_.clear();
    position_ = maximum_;
  }
}

bool Status::IsUninterruptable() const {
  AutoExclusiveAccess guard(GetLock());
  return hooked_ ? GetLong(hooked_, &ITalvoraStatus::get_Uninterruptable, 0) != 0
                 : uninterruptable_;
}

void Status::SetUninterruptable(bool uninterruptable) {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_) {
    hooked_->put_Uninterruptable(uninterruptable ? 1 : 0);
    return;
  }
  if (child_)
    child_->SetUninterruptable(uninterruptable);
  uninterruptable_ = uninterruptable;
}

bool Status::IsChildEnabled() const {
  AutoExclusiveAccess guard(GetLock());
  return hooked_ ? GetLong(hooked_, &ITalvoraStatus::get_EnabledChild, 0) != 0 : child_enabled_;
}

void Status::SetChildEnabled(bool enabled) {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_)
    hooked_->put_EnabledChild(enabled ? 1 : 0);
  else
    child_enabled_ = enabled;
}

win::DWORD Status::GetErrorCode() const {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_)
    return static_cast<win::DWORD>(GetLong(hooked_, &ITalvoraStatus::get_ErrorCode, 0));
  if (error_code_.GetError() != 0)
    return error_code_;
  return child_ ? child_->GetErrorCode() : 0;
}

void Status::SetErrorCode(win::DWORD error) {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_) {
    const win::LONG current = GetLong(hooked_, &ITalvoraStatus::get_ErrorCode, 0);
    if (error != 0 && current != 0)
      return;
    hooked_->put_ErrorCode(static_cast<win::LONG>(error));
    return;
  }
  if (error != 0 && error_code_.GetError() != 0)
    return;
  if (child_)
    child_->SetErrorCode(error);
  error_code_ = error;
}

bool Status::HasError() const {
  return GetErrorCode() != 0;
}

win::DWORD Status::GetBeginTime() const {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_) {
    win::ULONG ticks = 0;
    if (win::SUCCEEDED(hooked_->get_BeginTime(&ticks)))
      begin_time_ = ticks;
    else
      ticks = 0;
    return ticks;
  }
  return begin_time_;
}

void Status::SetBeginTime(win::DWORD ticks) {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_)
    hooked_->put_BeginTime(ticks);
  else
    begin_time_ = ticks;
}

void Status::BeginEstimate() {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_)
    hooked_->BeginEstimate();
  else
    begin_time_ = Now();
}

std::int32_t Status::CalculateEstimate() const {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_)
    return GetLong(hooked_, &ITalvoraStatus::CalculateEstimate, -1);
  const double percent = GetPercentComplete();
  const win::DWORD elapsed = Now() - begin_time_;
  if (finished_ || percent <= 0.0 || elapsed <= 10000)
    return -1;
  return static_cast<std::int32_t>(((100.0 - percent) * elapsed + 30000.0) / (percent * 60000.0));
}

StatusPtr Status::GetChildStatus() const {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_ && !child_) {
    win::ComPtr<win::IUnknown> unknown;
    win::ComPtr<ITalvoraStatus> child;
    if (hooked_->get_ChildStatus(unknown.ReleaseAndGetAddressOf()) == win::S_OK && unknown &&
        win::SUCCEEDED(unknown.As(&child)) && child)
      child_ = StatusPtr(new Status(child.Get()));
  }
  return IsFinished() ? StatusPtr() : child_;
}

StatusPtr Status::SetChildStatus(const StatusPtr& child) {
  AutoExclusiveAccess guard(GetLock());
  const StatusPtr previous = GetChildStatus();
  if (previous) {
    SetCancelled(IsCancelled() || previous->IsCancelled());
    const win::DWORD own_error =
        hooked_ ? static_cast<win::DWORD>(GetLong(hooked_, &ITalvoraStatus::get_ErrorCode, 0))
                : error_code_.GetError();
    if (own_error == 0)
      SetErrorCode(previous->GetErrorCode());
  }
  if (hooked_) {
    hooked_->RemoveChildStatus();
    win::ComPtr<ITalvoraStatus> object;
    if (child && child->GetCOMStatus(object.ReleaseAndGetAddressOf()))
      hooked_->put_ChildStatus(object.Get());
  }
  child_ = child;
  child_enabled_ = true;
  return previous;
}

StatusPtr Status::CreateChildStatus(bool enable_child) {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_) {
    win::ComPtr<win::IUnknown> unknown;
    win::ComPtr<ITalvoraStatus> object;
    if (win::FAILED(
            hooked_->CreateChildStatus(enable_child ? 1 : 0, unknown.ReleaseAndGetAddressOf())) ||
        win::FAILED(unknown.As(&object)) || !object)
      return StatusPtr();
    const StatusPtr child = Create(object.Get());
    SetChildStatus(child);
    return child;
  }
  const StatusPtr child(new Status(0, 100));
  SetChildStatus(child);
  child_enabled_ = enable_child;
  child->SetUninterruptable(uninterruptable_);
  child->SetCancelled(cancelled_);
  child->SetJoinStatusText(join_text_);
  return child;
}

StatusPtr Status::RemoveChildStatus() {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_) {
    GetChildStatus();
    if (win::FAILED(hooked_->RemoveChildStatus()))
      return StatusPtr();
    StatusPtr child = child_;
    child_ = StatusPtr();
    return child;
  }
  return SetChildStatus(StatusPtr());
}

void Status::Reset() {
  AutoExclusiveAccess guard(GetLock());
  if (hooked_) {
    hooked_->Reset();
    child_ = StatusPtr();
    return;
  }
  // The child goes un-cancelled: dropped here, not through RemoveChildStatus, which would hand
  // this status's cancel flag back to it.
  if (child_)
    child_->SetCancelled(false);
  child_ = StatusPtr();
  const std::string join = join_text_;
  *this = Status(0, 100);
  join_text_ = join;
}

StatusPtr Status::DetachStatus(bool convert_to_percentage) const {
  AutoExclusiveAccess guard(GetLock());
  StatusPtr copy(new Status(*this));
  copy->SetChildStatus(StatusPtr());
  copy->SetStatusText(GetStatusText());
  copy->SetStatusLabelText(GetStatusLabelText());
  if (convert_to_percentage) {
    const double position = GetPercentComplete() + 0.5555555555555556;
    copy->SetRange(0, 100);
    copy->SetPosition(std::clamp(static_cast<std::int32_t>(position), 0, 100));
  }
  return copy;
}
