/*
 * Connects network drives and takes the connections back, either live through VolumeAccess or as a
 * remembered entry under a user's registry key through PersonalVolumeAccess. Execute makes the
 * change, has it recorded for undo only on success and then reports the outcome; Undo reverses it
 * from the same fields, which Serialize carries through an archive. A command lacking the remote
 * path or the drive is disabled: its Execute reports a failure without trying a connection. The
 * live commands share one probe result for the whole process, so ResetNetworkTest has to run
 * before a new evaluation, or the old verdict stays in force.
 */
#include "engine/executor/drive_connect_commands.h"

#include "engine/accounts/personal_volume_access.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/undo_record_steps.h"
#include "platform/mfc/archive.h"
#include "platform/ui/app.h"
#include "platform/ui/wnd.h"
#include "platform/win/error.h"
#include "shared/files/volume_access.h"
#include "shared/logs/log.h"
#include "shared/paths/path.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/unc_path.h"
#include "shared/ui/resource_helpers.h"

namespace {

// All but the last of these strings are formatted with the remote path first and the drive second,
// so a changed text must keep that order.
constexpr win::UINT kConnectedString = 9519;
constexpr win::UINT kNotConnectedString = 9520;
constexpr win::UINT kNotDisconnectedString = 9522;
constexpr win::UINT kSavingString = 9523;
constexpr win::UINT kDisconnectedString = 9806;
constexpr win::UINT kConnectedDriveString = 9812;

// KEY_READ with KEY_WRITE's set and create rights.
constexpr win::REGSAM kUserKeyAccess = 0x1001F;

// The network probe of one drive evaluation, shared by its commands.
struct NetworkTest {
  bool probed = false;
  win::DWORD error = 0;
};

// The single instance, created on first use, that lets separate command objects see the same probe
// result.
NetworkTest& GetNetworkTest() {
  static NetworkTest test;
  return test;
}

win::HWND MainWindow() {
  const mfc::CWnd* window = mfc::AfxGetMainWnd();
  return window ? window->GetSafeHwnd() : nullptr;
}

}  // namespace

// The last macro argument is the schema number MFC stores with the class and compares on loading;
// a change to the fields Serialize writes calls for a new number.
IMPLEMENT_SERIAL(DriveConnectCommand, ExecutorCommand, 1)
IMPLEMENT_SERIAL(NetworkDriveConnectCommand, DriveConnectCommand, 2)
IMPLEMENT_SERIAL(PersonalNetworkDriveConnectCommand, DriveConnectCommand, 2)

DriveConnectCommand::DriveConnectCommand(ExecutorThread* executor,
                                         const std::string& drive,
                                         bool enabled)
    : ExecutorCommand(executor, enabled), drive_(drive) {}

// The title is loaded from the resources on the first call and kept for the life of the process.
std::string DriveConnectCommand::GetTreeLogPath() const {
  static const std::string title = LoadResourceString(kConnectedDriveString);
  Path path(title);
  path.Append(drive_);
  path.RemoveLastComponent();
  return path.GetString();
}

void DriveConnectCommand::ReportConnection(bool connected, const std::string& remote_path) {
  SetMessage(FormatString(connected ? kConnectedString : kNotConnectedString, remote_path.c_str(),
                          drive_.c_str()));
  if (!connected) {
    if (Log* log = ExecutorLogs::GetLog(ExecutorLogs::kEventLog)) {
      // The log's context is borrowed for this one line and put back, so that later lines are
      // filed where they were before.
      const std::string context = log->GetContext();
      log->SetContext(GetTreeLogPath());
      ExecutorLogs::WriteEvent(GetMessage(), 0);
      log->SetContext(context);
    }
  }
  ReportResult(connected);
}

void DriveConnectCommand::ReportDisconnection(bool disconnected, const std::string& remote_path) {
  SetMessage(FormatString(disconnected ? kDisconnectedString : kNotDisconnectedString,
                          remote_path.c_str(), drive_.c_str()));
  ReportResult(disconnected);
}

// The base class is initialised before remote_path_, so the emptiness test still sees the path
// that is moved away afterwards.
NetworkDriveConnectCommand::NetworkDriveConnectCommand(ExecutorThread* executor,
                                                       std::string remote_path,
                                                       std::string drive)
    : DriveConnectCommand(executor, drive, !remote_path.empty() && !drive.empty()),
      remote_path_(std::move(remote_path)) {}

void NetworkDriveConnectCommand::ResetNetworkTest() {
  GetNetworkTest() = NetworkTest();
}

// The probe asks the drive of the first command to get here; later commands reuse its error
// whatever their own drive is. Only an unreachable network blocks them. A drive that is not ready
// for another reason passes, as it is about to be connected.
bool NetworkDriveConnectCommand::PassesNetworkTest() const {
  NetworkTest& test = GetNetworkTest();
  if (!test.probed) {
    test.probed = true;
    VolumeAccess volume(drive_);
    test.error = volume.IsReady() ? 0 : volume.GetLastError().GetError();
  }
  return test.error != win::ERROR_NETWORK_UNREACHABLE;
}

bool NetworkDriveConnectCommand::Execute() {
  bool connected = false;
  // The enabled test comes first, so a disabled command does not use up the shared probe.
  if (IsEnabled() && PassesNetworkTest()) {
    connected = VolumeAccess(drive_).Connect(remote_path_, MainWindow(), true);
    // Recorded only once the drive is connected: undo must never take away a drive the user
    // already had.
    if (connected)
      undo_steps::RecordChange(*this);
  }
  ReportConnection(connected, remote_path_);
  return connected;
}

void NetworkDriveConnectCommand::Undo() {
  if (!IsEnabled())
    return;
  ReportDisconnection(VolumeAccess(drive_).Disconnect(true, false), remote_path_);
}

// Both branches must keep the same field order. On loading, the enabled state is worked out again
// from the two strings.
void NetworkDriveConnectCommand::Serialize(mfc::CArchive& archive) {
  ExecutorCommand::Serialize(archive);
  if (archive.IsLoading()) {
    archive >> remote_path_ >> drive_;
    SetEnabled(!remote_path_.empty() && !drive_.empty());
    return;
  }
  archive << remote_path_ << drive_;
  ExecutorLogs::WriteDebug(FormatString(kSavingString, remote_path_.c_str(), drive_.c_str()), 2);
}

PersonalNetworkDriveConnectCommand::PersonalNetworkDriveConnectCommand(ExecutorThread* executor,
                                                                       std::string remote_path,
                                                                       std::string drive,
                                                                       std::string user_key,
                                                                       std::string user_name,
                                                                       std::string provider_name)
    : DriveConnectCommand(executor, drive, !remote_path.empty() && !drive.empty()),
      remote_path_(std::move(remote_path)),
      user_key_(std::move(user_key)),
      user_name_(std::move(user_name)),
      provider_name_(std::move(provider_name)) {}

bool PersonalNetworkDriveConnectCommand::Execute() {
  bool remembered = false;
  if (IsEnabled()) {
    RegistryKey user(user_key_);
    // A key that cannot be opened counts as a failed connection. The key object has to outlive the
    // Remember call, which works on its handle.
    if (user.Open(kUserKeyAccess)) {
      remembered = PersonalVolumeAccess(drive_, user.GetKey())
                       .Remember(UNCPath(remote_path_), user_name_, provider_name_);
    }
    if (remembered)
      undo_steps::RecordChange(*this);
  }
  ReportConnection(remembered, remote_path_);
  return remembered;
}

void PersonalNetworkDriveConnectCommand::Undo() {
  if (!IsEnabled())
    return;
  RegistryKey user(user_key_);
  // Forget is tried only on an opened key; either failure is reported as not disconnected.
  const bool forgotten =
      user.Open(kUserKeyAccess) && PersonalVolumeAccess(drive_, user.GetKey()).Forget();
  ReportDisconnection(forgotten, remote_path_);
}

// A loaded command has an empty provider name. Undo can do without it: it needs the user key and
// the drive, and the remote path for its message.
void PersonalNetworkDriveConnectCommand::Serialize(mfc::CArchive& archive) {
  ExecutorCommand::Serialize(archive);
  if (archive.IsLoading()) {
    archive >> remote_path_ >> drive_ >> user_key_ >> user_name_;
    SetEnabled(!remote_path_.empty() && !drive_.empty());
    return;
  }
  archive << remote_path_ << drive_ << user_key_ << user_name_;
  ExecutorLogs::WriteDebug(FormatString(kSavingString, remote_path_.c_str(), drive_.c_str()), 2);
}
