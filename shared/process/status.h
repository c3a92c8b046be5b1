// The progress, cancel and result record of a long operation: a range with a position, a status
// text and a label text, cancelled, finished and uninterruptable flags, an error code and an
// optional child for the current step, whose progress and texts fold into the parent's.
//
// Unhooked, a status keeps its values in its own fields. Hooked, it mirrors a status object of
// the status server: every member forwards to the member of the same name, so that another
// component sees the progress and can cancel. Every member holds the status's lock; members that
// reach the child take the child's lock while holding the parent's.
#ifndef SHARED_PROCESS_STATUS_H_
#define SHARED_PROCESS_STATUS_H_

#include <cstdint>
#include <string>

#include "platform/win/types.h"
#include "shared/errors/system_error.h"
#include "shared/memory/reference_counter.h"

struct ITalvoraStatus;
namespace win {
struct IUnknown;
}

class Status;
using StatusPtr = ShareableReferenceCounterPtr<Status>;

class Status : public ReferenceCounter<VirtualExclusiveAccess<CriticalSection>> {
 public:
  // The tick source of the estimate; GetTickCount unless replaced (tests replace it).
  using TickSource = win::DWORD (*)();
  static void SetTickSource(TickSource source);

  Status(std::int32_t minimum, std::int32_t maximum);
  // Hooked to `status` (one COM reference is kept); the local values start with the range 0 to 0.
  explicit Status(ITalvoraStatus* status);
  // An unhooked status holding the other's current values as its getters report them.
  Status(const Status& other);
  // Copies the other's values through the setters, so their rules apply: an error code already
  // set is kept, and a position outside the new range is ignored.
  Status& operator=(const Status& other);
  // Unhooks (the object's values come back into the fields) and releases the child.
  ~Status() override;

  // A new status hooked to `status`, or unhooked with the range 0 to 100 when none.
  virtual StatusPtr Create(ITalvoraStatus* status) const;
  // Hooks to `status`, or to a new status object that takes this status's values when none is
  // given. True when the status is hooked afterwards.
  virtual bool Hook(ITalvoraStatus* status);
  virtual bool HookUnknown(win::IUnknown* unknown);
  // Copies the object's values into the fields and lets the object go.
  virtual void Unhook();

  bool IsHooked() const;
  // When hooked, a new reference to the status object and true; else null and false.
  bool GetCOMStatus(ITalvoraStatus** status) const;
  bool GetCOMUnknown(win::IUnknown** unknown) const;

  std::int32_t GetMinRange() const;
  std::int32_t GetMaxRange() const;
  void GetRange(std::int32_t* minimum, std::int32_t* maximum) const;
  void SetMinRange(std::int32_t value);
  void SetMaxRange(std::int32_t value);
  // Nothing when the minimum is above the maximum.
  void SetRange(std::int32_t minimum, std::int32_t maximum);
  std::int32_t GetPosition() const;
  // Ignored outside the range.
  void SetPosition(std::int32_t value);
  void SetPositionAndText(std::int32_t value, const std::string& text);
  void IncrementStatus();

  double GetPercentComplete() const;
  void SetPercentComplete(double percent);
  void SetPercentComplete(std::int32_t numerator, std::int32_t denominator);

  // Combined with the child's text through the join text.
  std::string GetStatusText() const;
  void SetStatusText(const std::string& text);
  // String `id` of the current resource module.
  void SetStatusText(win::UINT id);
  std::string GetStatusLabelText() const;
  void SetStatusLabelText(const std::string& text);
  void SetStatusLabelText(win::UINT id);
  std::string GetJoinStatusText() const;
  void SetJoinStatusText(const std::string& text);

  // A hooked status whose object cannot answer reads cancelled and finished.
  bool IsCancelled() const;
  void SetCancelled(bool cancelled);
  bool IsFinished() const;
  // Finishing also empties the texts and moves the position to the maximum.
  void SetFinished(bool finished);
  bool IsUninterruptable() const;
  void SetUninterruptable(bool uninterruptable);
  bool IsChildEnabled() const;
  void SetChildEnabled(bool enabled);

  win::DWORD GetErrorCode() const;
  // The first error stays: a new error over an existing one changes nothing; 0 clears it.
  void SetErrorCode(win::DWORD error);
  bool HasError() const;

  win::DWORD GetBeginTime() const;
  void SetBeginTime(win::DWORD ticks);
  void BeginEstimate();
  // Minutes left; -1 when finished, at 0 percent, or within 10 seconds of the begin time.
  std::int32_t CalculateEstimate() const;

  // Null while the status is finished.
  StatusPtr GetChildStatus() const;
  // Returns the previous child; its cancel flag and error code stay with this status.
  StatusPtr SetChildStatus(const StatusPtr& child);
  StatusPtr CreateChildStatus(bool enable_child);
  StatusPtr RemoveChildStatus();
  // Back to the range 0 to 100 with nothing set, keeping the join text.
  void Reset();

  // An unhooked copy without the child, holding this status's combined texts; with
  // `convert_to_percentage` its range is 0 to 100 and its position the percentage.
  StatusPtr DetachStatus(bool convert_to_percentage) const;

 private:
  std::string CombinedText(bool label) const;
  // Take the child off and put it back without folding its cancel flag and error code into this
  // status, so that reading the own values leaves the status as it was.
  StatusPtr TakeChildAside();
  void PutChildBack(const StatusPtr& child, bool enabled);

  // A hooked status keeps a wrapper of its object's child here once asked for it.
  mutable StatusPtr child_;
  mutable win::DWORD begin_time_ = 0;
  std::int32_t position_ = 0;
  std::int32_t maximum_ = 0;
  std::int32_t minimum_ = 0;
  bool cancelled_ = false;
  bool child_enabled_ = true;
  bool finished_ = false;
  bool uninterruptable_ = false;
  std::string join_text_;
  std::string status_text_;
  std::string label_text_;
  ITalvoraStatus* hooked_ = nullptr;
  SystemError error_code_;
};

#endif  // SHARED_PROCESS_STATUS_H_
