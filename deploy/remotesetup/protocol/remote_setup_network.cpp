/*
 * Connects the remote installer to the network layer by registering builders for received blocks
 * and handing over the settings and the source of the handshake role. ConfigureRemoteSetupNetwork
 * installs these first, then sets the port and version. Port and role are atomics read at each
 * call, so a change needs no new installation.
 */
#include "deploy/remotesetup/protocol/remote_setup_network.h"

#include <atomic>

#include "deploy/remotesetup/protocol/file_transfer_command_block.h"
#include "engine/network/command_block_factory.h"
#include "engine/network/network_globals.h"
#include "engine/network/serial_command_block.h"

namespace {

RemoteSetupNetworkSettings& Settings() {
  // Built on first use and kept until the process exits, so the pointer handed to the network
  // layer stays valid.
  static RemoteSetupNetworkSettings settings;
  return settings;
}

template <class Block>
CommandBlock* Build(std::uint8_t* buffer, std::int32_t length) {
  return new Block(buffer, length, true);
}

std::atomic<RemoteSetupRole> role{RemoteSetupRole::kWaiting};

// The handshake's side: a waiting installer serves as a migration's source does.
ExecutorRole CurrentRole() {
  return role.load() == RemoteSetupRole::kWaiting ? ExecutorRole::kSource
                                                  : ExecutorRole::kDestination;
}

}  // namespace

bool RemoteSetupNetworkSettings::AcceptsBlockType(std::int32_t type) const {
  // The range test relies on the block types being numbered without gaps; a type added after the
  // last needs a new upper bound.
  return type >= kRemoteSetupHandshakeBlock && type <= kServerReadyBlock;
}

void InstallRemoteSetupNetwork() {
  CommandBlockFactory::RegisterBuilder(kFileTransferBlock, Build<FileTransferCommandBlock>);
  CommandBlockFactory::RegisterBuilder(kServerReadyBlock, Build<SerialCommandBlock>);
  SetNetworkSettings(&Settings());
  SetExecutorRoleSource(&CurrentRole);
}

void ConfigureRemoteSetupNetwork(std::uint16_t port, std::int32_t network_version) {
  InstallRemoteSetupNetwork();
  Settings().SetPort(port);
  SetNetworkVersion(network_version);
}

void SetRemoteSetupRole(RemoteSetupRole new_role) {
  role.store(new_role);
}
