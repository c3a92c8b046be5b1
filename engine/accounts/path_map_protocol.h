// Carries a path map between the engines (block type 3): the request is empty, the reply the
// map's "PthM" record. The answering side serves its executor's map, reconciled; the asking side
// reads the reply into its target map, so every mapping goes through the target's Add.
#ifndef ENGINE_ACCOUNTS_PATH_MAP_PROTOCOL_H_
#define ENGINE_ACCOUNTS_PATH_MAP_PROTOCOL_H_

#include "engine/accounts/path_map.h"
#include "engine/network/serial_protocol.h"

class ExecutorThread;

class PathMapProtocol : public SerialProtocol {
 public:
  // Writing the map failed.
  static constexpr std::uint32_t kWriteFailed = 8;
  // The reply was not a path map.
  static constexpr std::uint32_t kMalformedReply = 87;

  explicit PathMapProtocol(const StatusPtr& status = StatusPtr());

  // Asks for the other machine's map, to be read into `map`; `waiter` hears of the end.
  bool RequestPathMap(const NetworkCommand* waiter, const PathMapPtr& map);
  // Builds the answering executor's map before the first request arrives.
  static void PrepareSourceMap(ExecutorThread& executor);

  std::int32_t GetBlockType() const override;
  // Refuses with kWriteFailed when there is no map or it cannot be written.
  bool WriteObject(CommandBlock* request, mfc::CArchive& archive, std::uint32_t& error) override;
  // A reply that is no path map puts kMalformedReply on the status.
  void ReadObject(CommandBlock* reply, mfc::CArchive& archive) override;
  void OnError(CommandBlock* block, std::uint32_t error) override;

 protected:
  const char* GetClassName() const override { return "PathMapProtocol"; }

 private:
  PathMapPtr target_map_;
};

#endif  // ENGINE_ACCOUNTS_PATH_MAP_PROTOCOL_H_
