// A Win32 error number as the system hands errors around, with its text.
#ifndef SHARED_ERRORS_SYSTEM_ERROR_H_
#define SHARED_ERRORS_SYSTEM_ERROR_H_

#include <string>

#include "platform/win/types.h"

class SystemError {
 public:
  // The system's own number for a damaged file.
  static constexpr win::DWORD kFileCorrupt = 0xFFFFFFFE;

  SystemError(win::DWORD error = 0) : error_(error) {}
  SystemError& operator=(win::DWORD error) {
    error_ = error;
    return *this;
  }

  win::DWORD GetError() const { return error_; }
  operator win::DWORD() const { return error_; }
  bool operator==(const SystemError& other) const { return error_ == other.error_; }

  // The system's text for the number, its line breaks turned into blanks. With `numeric`, or when
  // the system has no text, "Win32 error # <number>" instead; the system's own number for a
  // damaged file always reads "File corrupt, can not continue.". 0 gives the text for success.
  std::string Message(bool numeric = false) const;

  // The calling thread's last error.
  static SystemError Last();
  static void SetLast(const SystemError& error);

 private:
  win::DWORD error_;
};

#endif  // SHARED_ERRORS_SYSTEM_ERROR_H_
