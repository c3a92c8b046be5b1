// The wizard's client of the remote installer: the DynamicInstall object that hands the setup
// files to a machine that waits for them (or waits itself), and the sink of its StateUpdate
// events, which arrive on the installer's own threads and must only record what they report.
#ifndef WIZARD_DRIVER_FINDER_DYNAMIC_INSTALL_CLIENT_H_
#define WIZARD_DRIVER_FINDER_DYNAMIC_INSTALL_CLIENT_H_

#include <string>

#include "platform/com/com_ptr.h"
#include "platform/win/types.h"

struct IDynamicInstall;

namespace win {
class EventSink;
}  // namespace win

class DynamicInstallWrapper {
 public:
  // Always a new object; none when the installer cannot be created.
  DynamicInstallWrapper();
  virtual ~DynamicInstallWrapper();
  DynamicInstallWrapper(const DynamicInstallWrapper&);
  DynamicInstallWrapper& operator=(const DynamicInstallWrapper&);

  // True when the installer started and reported no error; a failing call raises _com_error.
  bool Connect(win::SHORT port,
               win::LONG network_version,
               const std::string& address,
               const std::string& launch_file,
               const std::string& command_line);
  // False while an operation is under way; a failing call, or an error reported, raises
  // _com_error.
  bool Wait(win::SHORT port, win::LONG network_version);
  bool IsFinished() const;
  void Cancel();
  bool IsValid() const { return static_cast<bool>(install_); }
  // The installer's IUnknown, with a reference added.
  win::ComPtr<win::IUnknown> GetUnknown() const;
  // What the last Connect or Wait reported; 0 at first.
  win::LONG GetLastError() const { return last_error_; }

 private:
  IDynamicInstall& Installer() const;

  win::ComPtr<IDynamicInstall> install_;
  win::LONG last_error_ = 0;
};

class DynamicInstallEvent {
 public:
  // The cookie while not advised.
  static constexpr win::DWORD kNotAdvised = 0xFEFEFEFE;

  DynamicInstallEvent();
  DynamicInstallEvent(const DynamicInstallEvent&) = delete;
  DynamicInstallEvent& operator=(const DynamicInstallEvent&) = delete;
  virtual ~DynamicInstallEvent();

  // Connects to the installer's events; true when it did.
  bool Advise(const DynamicInstallWrapper& install);
  void Unadvise();
  // Does nothing here.
  virtual void StateUpdate(win::LONG state, win::LONG error);

 private:
  win::ComPtr<win::EventSink> sink_;
  win::ComPtr<win::IUnknown> advised_;
  win::DWORD cookie_ = kNotAdvised;
};

#endif  // WIZARD_DRIVER_FINDER_DYNAMIC_INSTALL_CLIENT_H_
