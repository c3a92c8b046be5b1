/*
 * Exchanges one object over a serial block: the asking side sends a request without the object,
 * the serving side writes its own into the answer, and the asking side reads that into its object
 * through the same serialize_ function.
 */
#include "deploy/remotesetup/protocol/install_object_protocol.h"

#include "engine/network/connection.h"
#include "engine/network/serial_command_block.h"

bool InstallObjectProtocol::RequestObject(const NetworkCommand* completion) {
  SerialCommandBlock request(block_type_, 0, 0);
  return SendRequest(completion, request);
}

bool InstallObjectProtocol::AttachConnection() {
  if (!given_connection_)
    return SerialProtocol::AttachConnection();
  SetConnection(given_connection_);
  return given_connection_->IsConnected();
}

bool InstallObjectProtocol::WriteObject(CommandBlock*,
                                        mfc::CArchive& archive,
                                        std::uint32_t& error) {
  return WriteOrRefuse([this, &archive] { serialize_(object_, archive); }, error);
}

void InstallObjectProtocol::ReadObject(CommandBlock*, mfc::CArchive& archive) {
  // The direction of the archive is what makes serialize_ overwrite the object here.
  ReadOrFlag([this, &archive] { serialize_(object_, archive); });
}

void InstallObjectProtocol::OnError(CommandBlock*, std::uint32_t error) {
  GetStatus()->SetErrorCode(error);
}
