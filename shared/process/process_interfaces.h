// Small interfaces that other subsystems implement: notifications, states of a state machine,
// undoable commands, callbacks and receivers of network command blocks.
#ifndef SHARED_PROCESS_PROCESS_INTERFACES_H_
#define SHARED_PROCESS_PROCESS_INTERFACES_H_

#include <cstdint>

#include "platform/win/types.h"

class CommandBlock;
class Connection;

// Something a thread can be told about and can wait for.
class Signal {
 public:
  virtual ~Signal() = default;
  virtual void Notify(std::int32_t value) = 0;
  // True when the awaited event happened.
  virtual bool Wait() = 0;
};

class IState {
 public:
  virtual ~IState() = default;
  virtual std::int32_t OnMessage(win::UINT /*message*/,
                                 win::WPARAM /*wparam*/,
                                 win::LPARAM /*lparam*/) {
    return 0;
  }
  virtual void OnEnter() {}
  virtual void OnExit() {}
};

class ICommand {
 public:
  virtual ~ICommand() = default;
  virtual bool Execute() = 0;
  virtual void Undo() = 0;
};

// Told of something with one pointer-sized argument.
class ICallBack {
 public:
  virtual ~ICallBack() = default;
  virtual void CallBack(win::LONG_PTR argument) = 0;
};

class ICommandBlockCallBack {
 public:
  virtual ~ICommandBlockCallBack() = default;
  // The block belongs to the caller; the receiver must not keep it.
  virtual void OnReceiveCommandBlock(CommandBlock* block, Connection* connection) = 0;
};

#endif  // SHARED_PROCESS_PROCESS_INTERFACES_H_
