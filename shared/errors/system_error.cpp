#include "shared/errors/system_error.h"

#include "platform/win/error.h"

SystemError SystemError::Last() {
  return SystemError(win::GetLastError());
}

void SystemError::SetLast(const SystemError& error) {
  win::SetLastError(error.error_);
}
