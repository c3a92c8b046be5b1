// The notification object of the network layer: notifies in one of five ways (post a window
// message, set an event, set a flag, finish a status, call an object) and can be waited on.
// Copies share the target and keep the serial number, by which an operation is known.
#ifndef ENGINE_NETWORK_NETWORK_COMMAND_H_
#define ENGINE_NETWORK_NETWORK_COMMAND_H_

#include <cstdint>

#include "platform/win/types.h"
#include "shared/process/process_interfaces.h"

class Status;

class NetworkCommand : public Signal {
 public:
  enum Kind : std::int32_t {
    kNone = 0,
    kPostMessage = 1,
    kEvent = 2,
    kFlag = 3,
    kStatus = 4,
    kCallBack = 5,
  };

  NetworkCommand();
  NetworkCommand(win::HWND window, win::UINT message);
  // Resets the event.
  explicit NetworkCommand(win::HANDLE event);
  // Clears the flag.
  explicit NetworkCommand(bool* flag);
  explicit NetworkCommand(Status* status);
  explicit NetworkCommand(ICallBack* callback);
  NetworkCommand(const NetworkCommand&) = default;
  NetworkCommand& operator=(const NetworkCommand&) = default;
  ~NetworkCommand() override = default;

  // Kind 1 posts (window, message, 0, argument); 2 sets the event; 3 sets the flag; 4 finishes
  // the status; 5 calls the object with the argument.
  virtual void Notify(win::LONG_PTR argument);
  void Notify(std::int32_t value) override { Notify(static_cast<win::LONG_PTR>(value)); }
  // Kind 2 waits for the event; 3 and 4 keep the thread's messages flowing until the flag is
  // set (then cleared) or the status finished (then reset); false on WM_QUIT, which is posted
  // again (and a status is marked cancelled). Kinds 0, 1 and 5 return false at once.
  bool Wait() override;

  // Kind 1 with a window and a message; kinds 2 to 5 with a target; never kind 0.
  bool IsValid() const;
  Kind GetKind() const { return kind_; }
  std::int32_t GetSerialNumber() const { return serial_number_; }

 private:
  NetworkCommand(Kind kind, void* target, win::UINT message);

  std::int32_t serial_number_;
  Kind kind_;
  void* target_;
  win::UINT message_;
};

#endif  // ENGINE_NETWORK_NETWORK_COMMAND_H_
