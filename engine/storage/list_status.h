// What one listing of a source list reports: its Win32 error (0 for none), and the shared status
// whose cancel flag stops the listing and which shows its progress.
#ifndef ENGINE_STORAGE_LIST_STATUS_H_
#define ENGINE_STORAGE_LIST_STATUS_H_

#include "platform/win/types.h"
#include "shared/process/status.h"

class ListStatus {
 public:
  // A fresh status with the range 0 to 100.
  ListStatus() : status_(new Status(0, 100)) {}
  explicit ListStatus(StatusPtr status)
      : status_(status ? status : StatusPtr(new Status(0, 100))) {}

  void SetErrorCode(win::DWORD error) { error_ = error; }
  win::DWORD GetErrorCode() const { return error_; }
  bool HasError() const { return error_ != 0; }
  bool IsCancelled() const { return status_->IsCancelled(); }
  const StatusPtr& GetStatus() const { return status_; }

 private:
  StatusPtr status_;
  win::DWORD error_ = 0;
};

#endif  // ENGINE_STORAGE_LIST_STATUS_H_
