/*
 * Implements the executor that answers another machine's requests on the source side. It owns one
 * protocol object per kind of data; AttachProtocols() prepares and advertises them, and
 * CancelProtocols() cancels them. Slow preparation of the path map and file register map runs on a
 * worker thread, started by StartStartUp() and ended by StopStartUp(). The worker and the executor
 * share the stopping_ flag, which is accessed under lock_.
 */
#include "engine/executor/server_executor_thread.h"

#include "engine/accounts/account_profile_protocol.h"
#include "engine/accounts/path_map_protocol.h"
#include "engine/executor/image_list_protocol.h"
#include "engine/executor/script_protocol.h"
#include "engine/files/document_type_list_protocol.h"
#include "engine/files/file_register_map_protocol.h"
#include "engine/network/connection.h"
#include "engine/settings/detection_protocol.h"
#include "engine/settings/favrik_migration_protocol.h"
#include "engine/settings/settings_tree_protocol.h"
#include "engine/settings/shortcut_map_protocol.h"

// Runs the start-up work on a worker thread; each step is skipped once the executor stops.
class ServerExecutorThread::ServerStartUpProcess : public ExecTalvoraProcess {
 public:
  explicit ServerStartUpProcess(ServerExecutorThread& executor)
      : ExecTalvoraProcess(2), executor_(executor) {}
  // Finishes here rather than in the base destructor, while executor_, which Execute() uses, is
  // still there. After a regular Finish() nothing is left to do.
  ~ServerStartUpProcess() override { JoinIfStarted(); }

  bool Initialize() override { return ExecTalvoraProcess::Initialize(); }
  bool Execute() override {
    ExecTalvoraProcess::Execute();
    // The flag is checked between steps, so a stop request during the first step skips the second
    // but does not cut the first short.
    if (!executor_.IsStopping())
      PathMapProtocol::PrepareSourceMap(executor_);
    if (!executor_.IsStopping())
      executor_.file_register_protocol_->PrepareMap();
    // Set even when steps were skipped: being stopped does not count as failure.
    succeeded_ = true;
    return true;
  }
  void Finish() override { ExecTalvoraProcess::Finish(); }

 private:
  void JoinIfStarted() {
    if (!IsFinished())
      ExecTalvoraProcess::Finish();
  }

  ServerExecutorThread& executor_;
};

ServerExecutorThread::ServerExecutorThread(std::int32_t number)
    : ExecutorThread(number),
      path_map_protocol_(std::make_unique<PathMapProtocol>()),
      settings_tree_protocol_(std::make_unique<SettingsTreeProtocol>(*this)),
      shortcut_map_protocol_(std::make_unique<ShortcutMapProtocol>()),
      script_protocol_(std::make_unique<ScriptProtocol>()),
      document_type_protocol_(std::make_unique<DocumentTypeListProtocol>()),
      favrik_migration_protocol_(std::make_unique<FavrikMigrationProtocol>()),
      detection_protocol_(std::make_unique<DetectionProtocol>()),
      file_register_protocol_(std::make_unique<FileRegisterMapProtocol>()),
      image_list_protocol_(std::make_unique<ImageListProtocol>()),
      account_profile_protocol_(std::make_unique<AccountProfileProtocol>()) {
  SetFlag(kDestinationSide, false);
  SetFlag(kSourceSide, true);
  SetFlag(kLocalStorage, false);
}

// Stops the worker before the members are destroyed, since it uses file_register_protocol_ through
// this object.
ServerExecutorThread::~ServerExecutorThread() {
  StopStartUp();
}

bool ServerExecutorThread::IsStopping() {
  AutoExclusiveAccess guard(lock_);
  return stopping_;
}

bool ServerExecutorThread::IsConnected() const {
  return connected_;
}

// Only true is passed on to the connection, and only if there is one; false changes nothing but
// the flag.
void ServerExecutorThread::SetConnected(bool connected) {
  connected_ = connected;
  if (connected) {
    if (Connection* connection = GetConnection())
      connection->SetServerThreadReady(true);
  }
}

template <class Action>
void ServerExecutorThread::ForEachProtocol(Action action) {
  // The one table behind advertising and cancelling: a protocol added to the class but not here
  // gets neither. The constructor makes all of them, so the pointers can be dereferenced.
  QuorProtocol* protocols[] = {
      path_map_protocol_.get(),      settings_tree_protocol_.get(),
      shortcut_map_protocol_.get(),  script_protocol_.get(),
      document_type_protocol_.get(), favrik_migration_protocol_.get(),
      detection_protocol_.get(),     file_register_protocol_.get(),
      image_list_protocol_.get(),    account_profile_protocol_.get(),
  };
  for (QuorProtocol* protocol : protocols)
    action(*protocol);
}

void ServerExecutorThread::AttachProtocols() {
  // These two need the executor before any protocol is advertised, as requests may follow from
  // then on.
  detection_protocol_->SetExecutor(this);
  favrik_migration_protocol_->Prepare(*this);
  ForEachProtocol([](QuorProtocol& protocol) { protocol.Advertise(); });
}

void ServerExecutorThread::CancelProtocols() {
  ForEachProtocol([](QuorProtocol& protocol) { protocol.Cancel(); });
}

// Ends an earlier run first, so there is one worker at a time and the flag is not reset under a
// running one.
void ServerExecutorThread::StartStartUp() {
  StopStartUp();
  {
    AutoExclusiveAccess guard(lock_);
    // StopStartUp() leaves the flag set; without this reset the new worker would skip both steps.
    stopping_ = false;
  }
  start_up_ = std::make_unique<ServerStartUpProcess>(*this);
  if (start_up_->Initialize())
    start_up_->StartThread();
}

void ServerExecutorThread::StopStartUp() {
  if (!start_up_)
    return;
  {
    // The lock is released before Finish(): a worker inside IsStopping() needs it, and holding it
    // while waiting for that worker could block both.
    AutoExclusiveAccess guard(lock_);
    stopping_ = true;
  }
  start_up_->Finish();
  start_up_.reset();
}
