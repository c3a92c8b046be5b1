// ExplorerShutdown: ends the Windows shell for the length of a scope, so that files and settings
// it holds can be replaced, and restarts it at the end without running the user's start-up
// programs: the Run and RunOnce keys are exported through the registry editor and deleted, the
// Startup folders' items are moved aside, and the shell is restarted with a single Startup item
// that sets a value once the shell has reached its start-up programs; then the keys and items
// are put back. A restart the engine did not finish (a crash) is finished on its next start.
#ifndef ENGINE_ACCOUNTS_EXPLORER_SHUTDOWN_H_
#define ENGINE_ACCOUNTS_EXPLORER_SHUTDOWN_H_

#include <cstdint>
#include <string>

#include "shared/process/status.h"

class ExplorerShutdown {
 public:
  // Ends every running "explorer.exe"; without a status a private one is kept.
  explicit ExplorerShutdown(const StatusPtr& status = StatusPtr());
  ExplorerShutdown(const ExplorerShutdown&) = delete;
  ExplorerShutdown& operator=(const ExplorerShutdown&) = delete;
  // Restarts the shell and puts the start-up programs back.
  ~ExplorerShutdown();

  // True when the shell runs: found running, or started now.
  bool StartExplorer();
  // Restarts the shell with the restart-check item in the user's Startup folder and waits for
  // the check's value; true when the item was saved and the shell runs.
  bool RestartWithCheck();
  // Whether the last RestartWithCheck saw the value before its time-out.
  bool WasRestartDetected() const { return restart_detected_; }

  // The restart-check registry script: it sets "Explorer restarted?" in the engine's utility key.
  static std::string MakeRestartCheckScript();
  // How long RestartWithCheck waits for the value, and how often it looks (60000 and 1000 ms).
  static void SetRestartWait(std::uint32_t timeout_ms, std::uint32_t poll_ms);
  // Puts back the Startup items and Run and RunOnce keys that a restart left aside when it did
  // not end (the engine stopped in between); nothing when none was left.
  static void RestoreInterruptedRestart();
  // Makes the undo processes stop the shell for the length of an undo.
  static void Register();

 private:
  StatusPtr status_;
  bool restart_detected_ = false;
};

#endif  // ENGINE_ACCOUNTS_EXPLORER_SHUTDOWN_H_
