// ServerExecutorThread: the source engine's executor in a Real-Time migration. Besides the
// executor's own parts it serves the destination the protocols through which the destination
// reads the source: path map, settings trees, shortcut map, compiled scripts, document types,
// guided-migration scripts, detection, file register and file image list. A connected destination
// is attached to it and detached again by UpdateServerExecutorThreadProcess.
#ifndef ENGINE_EXECUTOR_SERVER_EXECUTOR_THREAD_H_
#define ENGINE_EXECUTOR_SERVER_EXECUTOR_THREAD_H_

#include <cstdint>
#include <memory>

#include "engine/executor/executor_thread.h"
#include "shared/memory/exclusive_access.h"
#include "shared/process/talvora_process.h"

class AccountProfileProtocol;
class DetectionProtocol;
class DocumentTypeListProtocol;
class FavrikMigrationProtocol;
class FileRegisterMapProtocol;
class ImageListProtocol;
class PathMapProtocol;
class QuorProtocol;
class ScriptProtocol;
class SettingsTreeProtocol;
class ShortcutMapProtocol;

class ServerExecutorThread : public ExecutorThread {
 public:
  explicit ServerExecutorThread(std::int32_t number);
  // Stops the start-up work, then the protocols go.
  ~ServerExecutorThread() override;

  bool IsConnected() const override;
  // Connected marks the connection of the executor's machine as served, which lets it answer
  // the destination's handshake.
  virtual void SetConnected(bool connected);

  // Gives the executor to the protocols that work on it, then advertises every protocol.
  void AttachProtocols();
  void CancelProtocols();
  // Prepares, on a worker thread, what the destination asks for first: the source's path map
  // and file register map.
  void StartStartUp();
  // Stops the start-up work and waits for it.
  void StopStartUp();

 private:
  class ServerStartUpProcess;

  bool IsStopping();
  // The protocols in the order they are advertised and cancelled.
  template <class Action>
  void ForEachProtocol(Action action);

  std::unique_ptr<PathMapProtocol> path_map_protocol_;
  std::unique_ptr<SettingsTreeProtocol> settings_tree_protocol_;
  std::unique_ptr<ShortcutMapProtocol> shortcut_map_protocol_;
  std::unique_ptr<ScriptProtocol> script_protocol_;
  std::unique_ptr<DocumentTypeListProtocol> document_type_protocol_;
  std::unique_ptr<FavrikMigrationProtocol> favrik_migration_protocol_;
  std::unique_ptr<DetectionProtocol> detection_protocol_;
  std::unique_ptr<FileRegisterMapProtocol> file_register_protocol_;
  std::unique_ptr<ImageListProtocol> image_list_protocol_;
  std::unique_ptr<AccountProfileProtocol> account_profile_protocol_;
  std::unique_ptr<ServerStartUpProcess> start_up_;
  bool stopping_ = false;
  bool connected_ = false;
  VirtualExclusiveAccess<CriticalSection> lock_;
};

#endif  // ENGINE_EXECUTOR_SERVER_EXECUTOR_THREAD_H_
