/*
 * Lets one engine have another make its guided-migration scripts and follow the progress. Prepare
 * creates the making on the serving side; a make-scripts request then starts its thread, while a
 * status request goes to the base protocol. Two statuses are involved: the making writes to
 * making_status_, which WaitUntilFinished hangs below the watched status as its child, until
 * CallBack sees it finished and finishes the watched one.
 */
#include "engine/settings/favrik_migration_protocol.h"

#include "engine/executor/executor_logs.h"
#include "engine/network/command_block.h"
#include "engine/settings/favrik_migration_command_block.h"
#include "engine/settings/making_favrik_scripts_process.h"
#include "engine/storage/engine_strings.h"
#include "shared/errors/com_exception.h"

namespace {

constexpr win::UINT kMakingString = 9636;

}  // namespace

// The making on the source's own thread: a failing guided-migration server must not end the
// thread, and the finished status ends the destination's wait.
class FavrikMigrationProtocol::ServedMaking : public MakingFavrikScriptsProcess {
 public:
  using MakingFavrikScriptsProcess::MakingFavrikScriptsProcess;

  bool Execute() override {
    try {
      succeeded_ = MakingFavrikScriptsProcess::Execute();
    } catch (const ComException& exception) {
      ExecutorLogs::WriteDebug(
          std::string("Exception caught in MakingFavrikScriptsProcess::Execute() : ") +
              exception.what(),
          0);
      GetStatus()->SetErrorCode(static_cast<win::DWORD>(exception.GetResult()));
      succeeded_ = false;
    }
    // Set after the error code, so whoever sees the status finished can also read the error;
    // reached on success and on a caught failure alike.
    GetStatus()->SetFinished(true);
    return succeeded_;
  }
};

FavrikMigrationProtocol::FavrikMigrationProtocol(const StatusPtr& watched)
    : StatusProtocol(watched), making_status_(new Status(0, 100)) {
  GetWatchedStatus()->SetStatusText(LoadEngineString(kMakingString));
}

FavrikMigrationProtocol::~FavrikMigrationProtocol() {
  // Serving ends first, as a request still being answered could use the making that StopMaking
  // destroys.
  StopServing();
  StopMaking();
}

std::int32_t FavrikMigrationProtocol::GetBlockType() const {
  return kFavrikMigrationBlock;
}

void FavrikMigrationProtocol::StopMaking() {
  if (!making_)
    return;
  making_->Finish();
  making_.reset();
}

bool FavrikMigrationProtocol::Prepare(ExecutorThread& executor) {
  StopMaking();
  executor_ = &executor;
  making_ = std::make_unique<ServedMaking>(executor, making_status_);
  return making_->Initialize();
}

bool FavrikMigrationProtocol::RequestMakeScripts() {
  if (!Subscribe(nullptr))
    return false;
  FavrikMigrationCommandBlock request = FavrikMigrationCommandBlock::MakeScriptsRequest(false);
  return SendCommandBlock(request);
}

bool FavrikMigrationProtocol::RequestStatus(const NetworkCommand* completion, bool entire) {
  FavrikMigrationCommandBlock request = FavrikMigrationCommandBlock::StatusRequest(entire);
  return SendStatusRequest(completion, request);
}

bool FavrikMigrationProtocol::IsAsynchronousRequest(const CommandBlock& block) {
  const FavrikMigrationCommandBlock request(block.GetBuffer(), block.GetLength(), false);
  // The two making codes, and the -1 of a block without a code, do not count as asynchronous.
  return request.GetRequestCode() == FavrikMigrationCommandBlock::kStatusRequest;
}

void FavrikMigrationProtocol::OnRequest(CommandBlock* block) {
  const FavrikMigrationCommandBlock request(block->GetBuffer(), block->GetLength(), false);
  switch (request.GetRequestCode()) {
    case FavrikMigrationCommandBlock::kStatusRequest:
      StatusProtocol::OnRequest(block);
      break;
    case FavrikMigrationCommandBlock::kMakeScripts:
    case FavrikMigrationCommandBlock::kMakeScriptsAgain:
      // Both statuses are cleared before the thread starts; clearing them later could wipe the new
      // making's first progress.
      making_status_->Reset();
      GetWatchedStatus()->Reset();
      // One making at a time: a request while it runs is not started again. Without an
      // executor nothing is made, and the status says so at once.
      if (making_)
        making_->StartThread();
      else
        making_status_->SetFinished(true);
      break;
    default:
      break;
  }
}

void FavrikMigrationProtocol::WaitUntilFinished(StatusCommandBlock& request) {
  const StatusPtr watched = GetWatchedStatus();
  // The watched status may still be finished from before, which would end the wait at once.
  watched->SetFinished(false);
  watched->SetRange(making_status_->GetMinRange(), making_status_->GetMaxRange());
  watched->SetChildStatus(making_status_);
  StatusProtocol::WaitUntilFinished(request);
}

void FavrikMigrationProtocol::CallBack(win::LONG_PTR argument) {
  if (making_status_->IsFinished()) {
    const StatusPtr watched = GetWatchedStatus();
    // The child is detached before the watched status is finished, and the base callback runs last
    // so that it meets the final state.
    watched->RemoveChildStatus();
    watched->SetFinished(true);
  }
  StatusProtocol::CallBack(argument);
}
