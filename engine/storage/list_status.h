// The outcome of one listing of a source list: a Win32 error code, 0 for none.
#ifndef ENGINE_STORAGE_LIST_STATUS_H_
#define ENGINE_STORAGE_LIST_STATUS_H_

#include "platform/win/types.h"

class ListStatus {
 public:
  void SetErrorCode(win::DWORD error) { error_ = error; }
  win::DWORD GetErrorCode() const { return error_; }
  bool HasError() const { return error_ != 0; }

 private:
  win::DWORD error_ = 0;
};

#endif  // ENGINE_STORAGE_LIST_STATUS_H_
