/*
 * Turns a command line into one running process. Initialize parses the line into the shared
 * QuorCommandLineInfo, and Execute reads that same object back to pick a choice, looks up its
 * maker and runs the process made. Other code fills the table of makers beforehand through
 * SetMaker. Initialize must therefore come first, and no other parse may come between the two
 * calls.
 */
#include "engine/request/do_command_process.h"

#include <map>
#include <utility>

#include "engine/request/failure_text.h"
#include "engine/request/quor_command_line_info.h"
#include "platform/win/error.h"

namespace {

// A function-local static is built on first use, so makers installed from static initializers find
// the map ready whatever order those run in.
std::map<DoCommandProcess::Choice, DoCommandProcess::Maker>& Makers() {
  static std::map<DoCommandProcess::Choice, DoCommandProcess::Maker> makers;
  return makers;
}

// Runs the process to its end: a worker-thread mode on its own thread while this one keeps its
// messages flowing, any other mode here. Whether it reported success.
bool RunToEnd(ExecTalvoraProcess& process) {
  // A process that fails to initialize is not finished; once initialized it gets its Finish on
  // each path below, also when its thread does not start.
  if (!process.Initialize())
    return false;
  bool succeeded = false;
  const int mode = process.GetMode();
  if (mode == 2 || mode == 4) {
    if (process.StartThread()) {
      process.WaitPumpingMessages();
      succeeded = process.GetErrorCode() == 0;
    }
  } else {
    succeeded = process.Execute();
  }
  process.Finish();
  return succeeded;
}

}  // namespace

// A second maker for the same choice replaces the first. The constant result lets the call
// initialize a static variable.
bool DoCommandProcess::SetMaker(Choice choice, Maker maker) {
  Makers()[choice] = std::move(maker);
  return true;
}

// The order settles lines with several switches: /UNDO with /A gives kUndoAll. /C without a
// template does not count, so /C with /W gives kServerConnection.
DoCommandProcess::Choice DoCommandProcess::Choose(const QuorCommandLineInfo& line) {
  if (line.IsUndoSeen())
    return kUndoAll;
  if (line.IsCreateSeen())
    return kCreateKYVFile;
  if (line.IsSelfExtractingSeen())
    return kCreateSelfExtracting;
  if (line.IsApplySeen())
    return kApplyKYVFile;
  if (!line.GetConnect().empty() && line.IsTemplateSeen())
    return kClientConnectMigrate;
  if (line.GetWait())
    return kServerConnection;
  return kNothing;
}

DoCommandProcess::DoCommandProcess(const StatusPtr& status, std::string command_line)
    : ExecStatusProcess(3, status), command_line_(std::move(command_line)) {}

bool DoCommandProcess::Initialize() {
  QuorCommandLineInfo& line = QuorCommandLineInfo::GetInstance();
  // The parsed line is a shared instance, so switches left from an earlier parse are cleared
  // first.
  line.Reset();
  line.Parse(command_line_);
  return line.IsValid() && ExecStatusProcess::Initialize();
}

bool DoCommandProcess::Execute() {
  ExecStatusProcess::Execute();
  const StatusPtr status = GetStatus();
  status->Reset();
  status->SetRange(0, 1);
  const StatusPtr child = status->CreateChildStatus(true);
  bool succeeded = false;
  const Choice choice = Choose(QuorCommandLineInfo::GetInstance());
  if (choice != kNothing) {
    const auto maker = Makers().find(choice);
    std::unique_ptr<ExecTalvoraProcess> process =
        maker == Makers().end() ? nullptr
                                : maker->second(child, QuorCommandLineInfo::GetInstance());
    if (process) {
      succeeded = RunToEnd(*process) && !status->IsCancelled();
      // FailureText is a separate base, so the cast gives null for a process without its own text.
      // The process is finished by now but still exists, so it can be asked.
      if (const auto* failure = dynamic_cast<const FailureText*>(process.get());
          !succeeded && failure)
        failure_text_ = failure->GetFailureText();
    } else {
      status->SetErrorCode(win::ERROR_NOT_SUPPORTED);
      status->SetCancelled(true);
    }
  }
  status->RemoveChildStatus();
  status->SetFinished(true);
  succeeded_ = succeeded;
  return succeeded;
}

void DoCommandProcess::Finish() {
  ExecStatusProcess::Finish();
}
