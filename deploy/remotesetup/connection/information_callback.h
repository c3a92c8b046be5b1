// What an operation of the remote installer reports its states to: the COM object forwards each
// call as a StateUpdate event.
#ifndef DEPLOY_REMOTESETUP_CONNECTION_INFORMATION_CALLBACK_H_
#define DEPLOY_REMOTESETUP_CONNECTION_INFORMATION_CALLBACK_H_

#include "platform/win/types.h"

class InformationCallback {
 public:
  // `state` is one of DynamicInstallState; `error` 0 or the operation's error.
  virtual void StateUpdate(win::LONG state, win::LONG error) = 0;

 protected:
  ~InformationCallback() = default;
};

#endif  // DEPLOY_REMOTESETUP_CONNECTION_INFORMATION_CALLBACK_H_
