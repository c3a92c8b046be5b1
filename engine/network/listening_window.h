// The message-only window of a side that waits for connections, on the thread that makes it: the
// network manager posts each connection result to it, and the messages from WM_USER on go to the
// owner's handler. It listens for one connection at a time and keeps the machines it turned away
// until their connections' notifications are over.
#ifndef ENGINE_NETWORK_LISTENING_WINDOW_H_
#define ENGINE_NETWORK_LISTENING_WINDOW_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/network/machine.h"
#include "platform/win/types.h"

class WaitForConnectionProcess;

class ListeningWindow {
 public:
  using Handler = std::function<win::LRESULT(win::UINT message, win::WPARAM, win::LPARAM)>;

  // Connection results arrive as `result_message`. `class_name` names the window class: one per
  // component, as each component has its own copy of this code.
  ListeningWindow(std::string class_name, win::UINT result_message, Handler handler);
  ListeningWindow(const ListeningWindow&) = delete;
  ListeningWindow& operator=(const ListeningWindow&) = delete;
  // Stops listening and destroys the window.
  ~ListeningWindow();

  bool Create();
  // Listens afresh; false when listening could not start.
  bool Listen();
  void StopListening();
  // The machine of a connection result (the handler's LPARAM): with its connection, or null when
  // the attempt failed, which is logged, and listening goes on.
  MachinePtr TakeConnection(win::LPARAM result);
  // Closes the connection of a machine nobody takes; the machine goes once its connection's
  // notifications are over.
  void TurnAway(const MachinePtr& machine);

  win::HWND GetHandle() const { return window_; }

 private:
  static win::LRESULT WindowProc(win::HWND window,
                                 win::UINT message,
                                 win::WPARAM wparam,
                                 win::LPARAM lparam);

  std::string class_name_;
  win::UINT result_message_;
  Handler handler_;
  win::HWND window_ = nullptr;
  std::unique_ptr<WaitForConnectionProcess> listening_;
  std::vector<MachinePtr> turned_away_;
};

#endif  // ENGINE_NETWORK_LISTENING_WINDOW_H_
