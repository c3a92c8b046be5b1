/*
 * Hosts one pending wait for a connection on a hidden window whose messages reach the owner's
 * handler. The owner calls Create before Listen, because the wait process is given the window's
 * handle, and hands the LPARAM of a result message to TakeConnection. A failed attempt restarts
 * the wait there; after a success the owner decides whether to keep the machine or turn it away.
 */
#include "engine/network/listening_window.h"

#include <utility>

#include "engine/network/connection.h"
#include "engine/network/network_command.h"
#include "engine/network/network_log.h"
#include "engine/network/network_manager.h"
#include "engine/network/network_processes.h"
#include "engine/network/network_strings.h"
#include "platform/win/error.h"
#include "platform/win/window.h"

ListeningWindow::ListeningWindow(std::string class_name, win::UINT result_message, Handler handler)
    : class_name_(std::move(class_name)),
      result_message_(result_message),
      handler_(std::move(handler)) {}

ListeningWindow::~ListeningWindow() {
  StopListening();
  if (window_)
    win::DestroyWindow(window_);
}

bool ListeningWindow::Create() {
  win::WNDCLASS window_class{};
  window_class.lpfnWndProc = &ListeningWindow::WindowProc;
  window_class.lpszClassName = class_name_.c_str();
  // A second window with the same class name finds the class registered already, which is no
  // failure.
  if (!win::RegisterClass(&window_class) && win::GetLastError() != win::ERROR_CLASS_ALREADY_EXISTS)
    return false;
  window_ = win::CreateWindowEx(0, class_name_.c_str(), "", 0, 0, 0, 0, 0, win::HWND_MESSAGE,
                                nullptr, nullptr, nullptr);
  if (!window_)
    return false;
  // Messages sent while the window is being created arrive before this pointer is stored;
  // WindowProc finds null and passes them to the default handler.
  win::SetWindowLongPtr(window_, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
  return true;
}

bool ListeningWindow::Listen() {
  StopListening();
  listening_ = std::make_unique<WaitForConnectionProcess>(NetworkCommand(window_, result_message_));
  return listening_->Initialize() && listening_->Execute();
}

void ListeningWindow::StopListening() {
  if (listening_) {
    listening_->Finish();
    listening_.reset();
  }
  // Machines turned away earlier are released here, so a new Listen lets go of them too.
  turned_away_.clear();
}

MachinePtr ListeningWindow::TakeConnection(win::LPARAM result) {
  MachinePtr machine = TakeNotifiedMachine(result);
  if (!machine || machine->HasConnection())
    return machine;
  NetworkLog(3, "%s", LoadNetworkString(machine->GetConnectionResultMessageId()).c_str());
  Listen();
  return MachinePtr();
}

void ListeningWindow::TurnAway(const MachinePtr& machine) {
  machine->GetConnection()->Close();
  turned_away_.push_back(machine);
}

win::LRESULT ListeningWindow::WindowProc(win::HWND window,
                                         win::UINT message,
                                         win::WPARAM wparam,
                                         win::LPARAM lparam) {
  auto* self =
      reinterpret_cast<ListeningWindow*>(win::GetWindowLongPtr(window, win::GWLP_USERDATA));
  if (self && message >= win::WM_USER)
    return self->handler_(message, wparam, lparam);
  return win::DefWindowProc(window, message, wparam, lparam);
}
