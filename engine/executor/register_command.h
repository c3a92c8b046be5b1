// The script's Register, and the file storer for an applied file the machine had registered as a
// server: the file's silent self-registration is scheduled as a RunOnce entry, so that the
// system's registration program runs it once at the next logon, after the migration's restart.
// Nothing is recorded for undo.
#ifndef ENGINE_EXECUTOR_REGISTER_COMMAND_H_
#define ENGINE_EXECUTOR_REGISTER_COMMAND_H_

#include <string>

#include "engine/executor/executor_command.h"
#include "shared/paths/file_path.h"

class RegistryKey;

class RegisterCommand : public ExecutorCommand {
 public:
  // The registration program's file name.
  static constexpr char kRegistrationProgram[] = "REGSVR32.EXE";
  // Below HKEY_LOCAL_MACHINE, else HKEY_CURRENT_USER.
  static constexpr char kRunOnceKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

  // Enabled when the path is not empty; no executor.
  explicit RegisterCommand(const FilePath& file);

  // True when the registration is scheduled, or was already with the same command line. A file
  // that may not be registered, a missing registration program and a counting pass answer false
  // without a log line.
  bool Execute() override;
  void Undo() override {}
  bool IsCountedOnly() const override { return true; }

  // The file's extension is one of OCX, DLL, CPL and AX (in any case).
  bool IsRegisterable() const;
  // The path's last component, lower-cased, is on the process's non-register list.
  static bool IsNonRegisterFile(const FilePath& path);
  // Puts the name, lower-cased, on the non-register list.
  static void AddNonRegisterFile(const std::string& name);
  // The registration program in the system folder, else in the engine's install folder; empty
  // when it is in neither.
  static std::string FindRegsvr32();

 private:
  // Writes the command line under its value name in the open RunOnce key; true when it is there.
  bool Schedule(RegistryKey& run_once, const std::string& program);

  FilePath file_;
};

#endif  // ENGINE_EXECUTOR_REGISTER_COMMAND_H_
