#include "deploy/remotesetup/protocol/remote_setup_network.h"

#include "deploy/remotesetup/protocol/file_transfer_command_block.h"
#include "engine/network/command_block_factory.h"
#include "engine/network/network_globals.h"
#include "engine/network/serial_command_block.h"

namespace {

RemoteSetupNetworkSettings& Settings() {
  static RemoteSetupNetworkSettings settings;
  return settings;
}

template <class Block>
CommandBlock* Build(std::uint8_t* buffer, std::int32_t length) {
  return new Block(buffer, length, true);
}

}  // namespace

bool RemoteSetupNetworkSettings::AcceptsBlockType(std::int32_t type) const {
  return type >= kRemoteSetupHandshakeBlock && type <= kServerReadyBlock;
}

void InstallRemoteSetupNetwork() {
  CommandBlockFactory::RegisterBuilder(kFileTransferBlock, Build<FileTransferCommandBlock>);
  CommandBlockFactory::RegisterBuilder(kServerReadyBlock, Build<SerialCommandBlock>);
  SetNetworkSettings(&Settings());
}

void ConfigureRemoteSetupNetwork(std::uint16_t port, std::int32_t network_version) {
  InstallRemoteSetupNetwork();
  Settings().SetPort(port);
  SetNetworkVersion(network_version);
}
