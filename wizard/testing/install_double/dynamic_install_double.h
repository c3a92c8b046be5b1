// The remote installer's double: a DynamicInstall object whose Connect answers and whose
// StateUpdate events follow a script kept in the test machine's registry, and which records the
// calls it got there, so that a test scripts and reads the object another component creates.
//   HKLM\Software\Varnell Tan Tests\DynamicInstall
//     "LastError"  dword: what Connect reports (0 by default)
//     "Events"     text "STATE,ERROR;STATE,ERROR...": fired one after the other on a thread of
//                  the object's own once Connect returned
//     "Calls"      text, written: one line per call ("Connect PORT VERSION ADDRESS|FILE|LINE",
//                  "Cancel")
#ifndef WIZARD_TESTING_INSTALL_DOUBLE_DYNAMIC_INSTALL_DOUBLE_H_
#define WIZARD_TESTING_INSTALL_DOUBLE_DYNAMIC_INSTALL_DOUBLE_H_

#include <string>
#include <thread>

#include "deploy/remotesetup/remote_setup_interfaces.h"
#include "platform/com/com_object.h"
#include "platform/com/connection_point.h"

inline constexpr char kDynamicInstallDoubleKey[] = "Software\\Varnell Tan Tests\\DynamicInstall";

class DynamicInstallDouble : public win::ComObjectRoot,
                             public win::DispatchImpl<IDynamicInstall>,
                             public win::ConnectionPointContainerImpl {
 public:
  static const win::InterfaceEntry* InterfaceMap();

  DynamicInstallDouble();
  ~DynamicInstallDouble();

  win::HRESULT Connect(win::SHORT port,
                       win::LONG network_version,
                       win::BSTR address,
                       win::BSTR launch_file,
                       win::BSTR command_line,
                       win::LONG* last_error) override;
  win::HRESULT Wait(win::SHORT port, win::LONG network_version, win::LONG* last_error) override;
  win::HRESULT IsFinished(win::LONG* finished) override;
  win::HRESULT Cancel() override;

 private:
  void FireEvents(const std::string& script);

  std::thread events_thread_;
  win::ConnectionPoint events_{this, _IDynamicInstallEvents::kIid};
};

#endif  // WIZARD_TESTING_INSTALL_DOUBLE_DYNAMIC_INSTALL_DOUBLE_H_
