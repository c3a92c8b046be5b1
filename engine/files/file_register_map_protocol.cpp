/*
 * Carries a file register map from the serving engine to the asking one. On the asking side map_
 * points at the caller's map, and on the serving side at the one held in owned_map_. Request or
 * PrepareMap sets that pointer, and WriteObject or ReadObject then serializes through it.
 */
#include "engine/files/file_register_map_protocol.h"

#include "engine/files/file_register_map.h"
#include "engine/network/command_block.h"
#include "engine/network/serial_command_block.h"

FileRegisterMapProtocol::FileRegisterMapProtocol(const StatusPtr& status)
    : SerialProtocol(status) {}

FileRegisterMapProtocol::~FileRegisterMapProtocol() = default;

std::int32_t FileRegisterMapProtocol::GetBlockType() const {
  return kFileRegisterMapBlock;
}

bool FileRegisterMapProtocol::Request(const NetworkCommand& completion, QuorFileRegisterMap* map) {
  // A map made for serving is dropped, and the caller's map is set before sending so that it is in
  // place when the reply arrives.
  owned_map_.reset();
  map_ = map;
  SerialCommandBlock request(kFileRegisterMapBlock, 0, 0);
  return SendRequest(&completion, request);
}

void FileRegisterMapProtocol::PrepareMap() {
  owned_map_ = std::make_unique<QuorFileRegisterMap>();
  map_ = owned_map_.get();
  map_->Fill(nullptr);
}

bool FileRegisterMapProtocol::WriteObject(CommandBlock*,
                                          mfc::CArchive& archive,
                                          std::uint32_t& error) {
  return WriteOrRefuse(
      [this, &archive] {
        // Serialize fills the new map, since it is still empty. Later requests reuse the same map.
        if (!map_) {
          owned_map_ = std::make_unique<QuorFileRegisterMap>();
          map_ = owned_map_.get();
        }
        map_->Serialize(archive);
      },
      error);
}

void FileRegisterMapProtocol::ReadObject(CommandBlock*, mfc::CArchive& archive) {
  if (map_)
    ReadOrFlag([this, &archive] { map_->Serialize(archive); });
  // Once the pointer is cleared, a further reply is not read into the caller's map.
  map_ = nullptr;
}

void FileRegisterMapProtocol::OnError(CommandBlock*, std::uint32_t error) {
  GetStatus()->SetErrorCode(error);
}
