// The engine's command line as a process: Initialize parses the line, Execute chooses the process
// the switches ask for and runs it, reporting through a child of its status.
#ifndef ENGINE_REQUEST_DO_COMMAND_PROCESS_H_
#define ENGINE_REQUEST_DO_COMMAND_PROCESS_H_

#include <functional>
#include <memory>
#include <string>

#include "shared/process/exec_status_process.h"

class QuorCommandLineInfo;

class DoCommandProcess : public ExecStatusProcess {
 public:
  // What a command line runs.
  enum Choice {
    kNothing = 0,
    kUndoAll,               // /UNDO: undoes a migration from its undo file
    kCreateKYVFile,         // /D: creates a KYV file
    kCreateSelfExtracting,  // /SE: creates a self-extracting KYV file
    kApplyKYVFile,          // /A: applies a KYV file
    kClientConnectMigrate,  // /C with /T: connects to a source machine and migrates
    kServerConnection,      // /W: waits as the source of a connection
  };
  // Makes the process of a choice, reporting to `status`, from the parsed switches: the files,
  // the template, the validate value and the password (which the client connection and the
  // waiting server both use).
  using Maker = std::function<std::unique_ptr<ExecTalvoraProcess>(const StatusPtr& status,
                                                                  const QuorCommandLineInfo& line)>;

  // Installed by the code that builds each process, from a static initializer. A choice without
  // a maker fails with ERROR_NOT_SUPPORTED.
  static bool SetMaker(Choice choice, Maker maker);
  // The first that applies: /UNDO, /D, /SE, /A, /C with a template, /W; else nothing.
  static Choice Choose(const QuorCommandLineInfo& line);

  DoCommandProcess(const StatusPtr& status, std::string command_line);

  // False when the line does not parse; the parser keeps the error text.
  bool Initialize() override;
  // True when the chosen process succeeded and the status was not cancelled.
  bool Execute() override;
  void Finish() override;
  // The chosen process's own text for its failure; empty when it has none.
  const std::string& GetFailureText() const { return failure_text_; }

 private:
  std::string command_line_;
  std::string failure_text_;
};

#endif  // ENGINE_REQUEST_DO_COMMAND_PROCESS_H_
