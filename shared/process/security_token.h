// The calling thread's access token (the process's when the thread has none), opened to query
// it and adjust its privileges, and closed when the holder goes.
#ifndef SHARED_PROCESS_SECURITY_TOKEN_H_
#define SHARED_PROCESS_SECURITY_TOKEN_H_

#include "platform/win/types.h"

namespace Talvora {

class SecurityToken {
 public:
  SecurityToken();
  SecurityToken(const SecurityToken&) = delete;
  SecurityToken& operator=(const SecurityToken&) = delete;
  virtual ~SecurityToken();

  // Opens the thread's own token, else the process's; a token already held is closed first.
  bool Open();
  bool IsOpen() const { return token_ != nullptr; }
  // Enables or disables a privilege by name ("SeRestorePrivilege"). False, with the thread's
  // last error, when no token is open, the name is unknown, the token lacks the privilege or
  // cannot be adjusted. `was_enabled`, when given, receives the state before the change, to put
  // it back after.
  bool SetPrivilege(const char* name, bool enable, bool* was_enabled = nullptr);
  // False when no token was open or its handle would not close.
  bool Close();

 private:
  win::HANDLE token_ = nullptr;
};

}  // namespace Talvora

#endif  // SHARED_PROCESS_SECURITY_TOKEN_H_
