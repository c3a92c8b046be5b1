// The guided-migration protocol (block type 9): a connected destination has the source machine's
// engine make and compile the scripts of the applications chosen in its guided-migration tree,
// then watches that making until it ends. The source answers a make request by starting the
// making on a thread of its own, without a reply, and a status request with the making's
// progress about every 250 ms and a last status once it is finished.
#ifndef ENGINE_SETTINGS_FAVRIK_MIGRATION_PROTOCOL_H_
#define ENGINE_SETTINGS_FAVRIK_MIGRATION_PROTOCOL_H_

#include <memory>

#include "engine/network/status_protocol.h"

class ExecutorThread;
class MakingFavrikScriptsProcess;

class FavrikMigrationProtocol : public StatusProtocol {
 public:
  // With no status a new one (range 0 to 100) is watched.
  explicit FavrikMigrationProtocol(const StatusPtr& watched = StatusPtr());
  // Stops serving, then finishes a making still running.
  ~FavrikMigrationProtocol() override;

  // Serving side: the making of the scripts runs on `executor` (not owned) from now on; the
  // result is whether it can run there.
  bool Prepare(ExecutorThread& executor);

  // Asking side: asks for the scripts to be made; no reply comes.
  bool RequestMakeScripts();
  // Asking side: a status request, with `entire` until the making is finished.
  bool RequestStatus(const NetworkCommand* completion, bool entire) override;

  std::int32_t GetBlockType() const override;
  // Status requests are answered on a thread of their own, make requests at once.
  bool IsAsynchronousRequest(const CommandBlock& block) override;
  void OnRequest(CommandBlock* block) override;
  // Serving side: the making's progress shows through the watched status until it is finished.
  void WaitUntilFinished(StatusCommandBlock& request) override;
  void CallBack(win::LONG_PTR argument) override;

 protected:
  const char* GetClassName() const override { return "FavrikMigrationProtocol"; }

 private:
  class ServedMaking;

  void StopMaking();

  ExecutorThread* executor_ = nullptr;
  StatusPtr making_status_;
  std::unique_ptr<ServedMaking> making_;
};

#endif  // ENGINE_SETTINGS_FAVRIK_MIGRATION_PROTOCOL_H_
