// Block type 12 between two engines: the asking engine gets the file register map of the other
// machine, which the serving engine sends as the map's archived form.
#ifndef ENGINE_FILES_FILE_REGISTER_MAP_PROTOCOL_H_
#define ENGINE_FILES_FILE_REGISTER_MAP_PROTOCOL_H_

#include <cstdint>
#include <memory>

#include "engine/network/serial_protocol.h"

class QuorFileRegisterMap;

class FileRegisterMapProtocol : public SerialProtocol {
 public:
  explicit FileRegisterMapProtocol(const StatusPtr& status = StatusPtr());
  ~FileRegisterMapProtocol() override;

  // Asks for the other machine's map, to be read into `map` (the caller's, which must outlive
  // the exchange); `completion` is notified when the exchange ends. False when not sent.
  bool Request(const NetworkCommand& completion, QuorFileRegisterMap* map);
  // Serving side: makes the map it serves and fills it from this machine's registry now, ahead
  // of the first request.
  void PrepareMap();

  std::int32_t GetBlockType() const override;
  // Serves the map, made and filled at the first request when not prepared; a map that cannot
  // be written refuses with ERROR_NOT_ENOUGH_MEMORY.
  bool WriteObject(CommandBlock* request, mfc::CArchive& archive, std::uint32_t& error) override;
  // Reads the reply into the caller's map and forgets it; a malformed reply keeps the pairs read
  // before it and sets ERROR_INVALID_PARAMETER on the status.
  void ReadObject(CommandBlock* reply, mfc::CArchive& archive) override;
  void OnError(CommandBlock* block, std::uint32_t error) override;

 protected:
  const char* GetClassName() const override { return "FileRegisterMapProtocol"; }

 private:
  QuorFileRegisterMap* map_ = nullptr;
  // The map this protocol made to serve.
  std::unique_ptr<QuorFileRegisterMap> owned_map_;
};

#endif  // ENGINE_FILES_FILE_REGISTER_MAP_PROTOCOL_H_
