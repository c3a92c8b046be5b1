// The two call-backs through which the network layer tells the engine that a connection was made
// or lost; each fires the engine's Connected event with 1 or 0.
#ifndef ENGINE_MODULE_CONNECTION_STATE_NOTIFY_H_
#define ENGINE_MODULE_CONNECTION_STATE_NOTIFY_H_

#include "platform/win/types.h"
#include "shared/process/process_interfaces.h"

class IConnected : public ICallBack {
 public:
  void CallBack(win::LONG_PTR) final { OnConnected(); }

 protected:
  virtual void OnConnected() = 0;
};

class IDisconnected : public ICallBack {
 public:
  void CallBack(win::LONG_PTR) final { OnDisconnected(); }

 protected:
  virtual void OnDisconnected() = 0;
};

class ConnectionStateNotify : public IConnected, public IDisconnected {
 protected:
  // Fires the Connected event with `connected` (1 or 0).
  virtual void FireConnected(win::LONG connected) = 0;

 private:
  void OnConnected() final { FireConnected(1); }
  void OnDisconnected() final { FireConnected(0); }
};

#endif  // ENGINE_MODULE_CONNECTION_STATE_NOTIFY_H_
