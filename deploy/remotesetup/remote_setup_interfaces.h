// The remote installer's COM contract: its type library, the DynamicInstall class, its dual
// interface and the event interface that reports the installation's states.
#ifndef DEPLOY_REMOTESETUP_REMOTE_SETUP_INTERFACES_H_
#define DEPLOY_REMOTESETUP_REMOTE_SETUP_INTERFACES_H_

#include <span>

#include "platform/com/dispatch_impl.h"

inline constexpr win::GUID LIBID_REMOTESETUPIMPLLib =
    win::MakeGuid("1303CDAF-7580-4661-9169-EBE10BD87775");
inline constexpr win::CLSID CLSID_DynamicInstall =
    win::MakeGuid("A7213A8E-4B2B-46C3-8F8F-C3E692FBDD40");

struct IDynamicInstall : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("7B55854B-E1FE-446E-BB29-BB6B0BC1177B");

  // Sends the launch file's folder to the waiting machine at the address, which starts the
  // launch file with the command line. E_ACCESSDENIED while an operation runs.
  virtual win::HRESULT Connect(win::SHORT port,
                               win::LONG network_version,
                               win::BSTR address,
                               win::BSTR launch_file,
                               win::BSTR command_line,
                               win::LONG* last_error) = 0;
  // Waits for a connecting machine's installer. E_ACCESSDENIED while an operation runs.
  virtual win::HRESULT Wait(win::SHORT port, win::LONG network_version, win::LONG* last_error) = 0;
  virtual win::HRESULT IsFinished(win::LONG* finished) = 0;
  virtual win::HRESULT Cancel() = 0;

  static std::span<const win::DispatchMember<IDynamicInstall>> DispatchMembers() {
    using S = IDynamicInstall;
    static const win::DispatchMember<S> members[] = {
        win::Method<&S::Connect>(1, "Connect"),
        win::Method<&S::Wait>(2, "Wait"),
        win::Method<&S::IsFinished>(3, "IsFinished"),
        win::Method<&S::Cancel>(4, "Cancel"),
    };
    return members;
  }

 protected:
  ~IDynamicInstall() = default;
};

// The outgoing dispatch interface: StateUpdate with two VT_I4 arguments, state and error.
struct _IDynamicInstallEvents : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("C64D287F-5476-40CD-8FFC-3994596B8278");

 protected:
  ~_IDynamicInstallEvents() = default;
};

enum DynamicInstallEventId : win::DISPID {
  kStateUpdateEvent = 1,
};

// The states StateUpdate reports.
enum DynamicInstallState : win::LONG {
  kInstallWaiting = 0,
  kInstallConnecting = 1,
  kInstallConnected = 2,
  kInstallInstalling = 3,
  kInstallFinished = 4,
};

#endif  // DEPLOY_REMOTESETUP_REMOTE_SETUP_INTERFACES_H_
