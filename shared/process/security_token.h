// The calling thread's access token (the process's when the thread has none), opened to query
// it and adjust its privileges, and closed when the holder goes.
#ifndef SHARED_PROCESS_SECURITY_TOKEN_H_
#define SHARED_PROCESS_SECURITY_TOKEN_H_

#include "platform/win/types.h"

class SecurityToken {
 public:
  SecurityToken();
  SecurityToken(const SecurityToken&) = delete;
  SecurityToken& operator=(const SecurityToken&) = delete;
  ~SecurityToken();

  bool IsOpen() const { return token_ != nullptr; }
  // Enables or disables a privilege by name ("SeRestorePrivilege"). False, with the thread's
  // last error, when the name is unknown, the token lacks the privilege or cannot be adjusted.
  // `was_enabled`, when given, receives the state before the change, to put it back after.
  bool EnablePrivilege(const char* name, bool enable, bool* was_enabled = nullptr);

 private:
  win::HANDLE token_ = nullptr;
};

#endif  // SHARED_PROCESS_SECURITY_TOKEN_H_
