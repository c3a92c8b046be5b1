// The commands that reconnect the source machine's network drives on the destination: for the
// logged-on user the drive is connected at once and remembered in the user's profile; for another
// profile, whose hive is loaded but who is not logged on, the remembered connection is written
// into that profile's registry, so that the system restores it at the profile's next logon. Both
// are recorded for undo once the change is made, and undone by disconnecting or by forgetting the
// remembered connection.
#ifndef ENGINE_EXECUTOR_DRIVE_CONNECT_COMMANDS_H_
#define ENGINE_EXECUTOR_DRIVE_CONNECT_COMMANDS_H_

#include <string>

#include "engine/executor/executor_command.h"

// The base of the two: on its own it does nothing.
class DriveConnectCommand : public ExecutorCommand {
  DECLARE_SERIAL(DriveConnectCommand)

 public:
  DriveConnectCommand() = default;
  DriveConnectCommand(ExecutorThread* executor, const std::string& drive, bool enabled);

  // Where the command's lines go in the event log, and the option it is recorded below: "Connected
  // network drive" joined with the drive, without its last component.
  virtual std::string GetTreeLogPath() const;

  const std::string& GetDrive() const { return drive_; }

 protected:
  // Messages 9519 or 9520 with the remote path and the drive; a failure also goes to the event
  // log, filed under the tree-log path.
  void ReportConnection(bool connected, const std::string& remote_path);
  // Messages 9806 or 9522.
  void ReportDisconnection(bool disconnected, const std::string& remote_path);

  std::string drive_;
};

// Connects a drive of the logged-on user and remembers it in the user's profile.
class NetworkDriveConnectCommand : public DriveConnectCommand {
  DECLARE_SERIAL(NetworkDriveConnectCommand)

 public:
  NetworkDriveConnectCommand() = default;
  NetworkDriveConnectCommand(ExecutorThread* executor, std::string remote_path, std::string drive);

  // The network is probed once per drive evaluation; while it is unreachable no connection is
  // tried.
  bool Execute() override;
  // Disconnects the drive and forgets it.
  void Undo() override;
  bool IsCountedOnly() const override { return true; }
  // Remote path and drive.
  void Serialize(mfc::CArchive& archive) override;

  // Forgets the probe, so that the next enabled command probes the network again.
  static void ResetNetworkTest();

 private:
  // Probes the network on the first call after a reset; false while it is unreachable.
  bool PassesNetworkTest() const;

  std::string remote_path_;
};

// Remembers a connection in the registry of a profile that is not logged on.
class PersonalNetworkDriveConnectCommand : public DriveConnectCommand {
  DECLARE_SERIAL(PersonalNetworkDriveConnectCommand)

 public:
  PersonalNetworkDriveConnectCommand() = default;
  // `user_key` is the registry path of the profile's root key. An empty user name stands for the
  // logged-on user; an empty provider for the one the profile already remembers on the drive.
  PersonalNetworkDriveConnectCommand(ExecutorThread* executor,
                                     std::string remote_path,
                                     std::string drive,
                                     std::string user_key,
                                     std::string user_name,
                                     std::string provider_name);

  bool Execute() override;
  // Deletes the remembered connection's key.
  void Undo() override;
  bool IsCountedOnly() const override { return true; }
  // Remote path, drive, user key and user name; the provider is not recorded.
  void Serialize(mfc::CArchive& archive) override;

 private:
  std::string remote_path_;
  std::string user_key_;
  std::string user_name_;
  std::string provider_name_;
};

#endif  // ENGINE_EXECUTOR_DRIVE_CONNECT_COMMANDS_H_
