// DynamicInstall: the remote installer's COM object. Connect hands a setup program's folder to a
// machine that waits (Wait) and has the program started there; each side runs one operation at a
// time on a worker thread of its own and reports its states as StateUpdate events, fired on that
// thread. The status object is shared with the operation and is how Cancel reaches it.
#ifndef DEPLOY_REMOTESETUP_COMPONENT_DYNAMIC_INSTALL_H_
#define DEPLOY_REMOTESETUP_COMPONENT_DYNAMIC_INSTALL_H_

#include <memory>
#include <mutex>

#include "deploy/remotesetup/connection/information_callback.h"
#include "deploy/remotesetup/remote_setup_interfaces.h"
#include "platform/com/com_object.h"
#include "platform/com/connection_point.h"
#include "shared/process/status.h"

class DynamicConnection;
class RemoteInstallLogs;

class DynamicInstall : public win::ComObjectRoot,
                       public win::DispatchImpl<IDynamicInstall>,
                       public win::ConnectionPointContainerImpl,
                       public InformationCallback {
 public:
  static const win::InterfaceEntry* InterfaceMap();

  DynamicInstall();
  ~DynamicInstall();
  // Takes the logs and the network manager, makes the status and the marshaler.
  win::HRESULT FinalConstruct();
  // Cancels and deletes a remaining operation, then lets go of what FinalConstruct took.
  void FinalRelease();

  // E_INVALIDARG for a null last error, an address that is neither a dotted IPv4 address nor a
  // host name, or a launch file that does not exist; E_ACCESSDENIED while busy; E_FAIL when the
  // operation cannot start. The last error is 0 when started, else the result.
  win::HRESULT Connect(win::SHORT port,
                       win::LONG network_version,
                       win::BSTR address,
                       win::BSTR launch_file,
                       win::BSTR command_line,
                       win::LONG* last_error) override;
  win::HRESULT Wait(win::SHORT port, win::LONG network_version, win::LONG* last_error) override;
  win::HRESULT IsFinished(win::LONG* finished) override;
  win::HRESULT Cancel() override;

  // Fires StateUpdate to every sink, on the calling thread.
  void StateUpdate(win::LONG state, win::LONG error) override;

 private:
  // False while an operation runs; deletes a finished one. Called with the lock held.
  bool IsIdle();
  // Starts `operation` on its worker thread: S_OK, or E_FAIL (the operation is deleted).
  win::HRESULT Start(std::unique_ptr<DynamicConnection> operation, win::LONG* last_error);

  win::ConnectionPoint events_;
  win::ComPtr<win::IUnknown> marshaler_;
  std::mutex lock_;
  std::unique_ptr<DynamicConnection> operation_;
  StatusPtr status_;
  std::unique_ptr<RemoteInstallLogs> logs_;
  bool network_acquired_ = false;
};

#endif  // DEPLOY_REMOTESETUP_COMPONENT_DYNAMIC_INSTALL_H_
