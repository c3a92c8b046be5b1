// The block types the remote installer's peers exchange. Its block factory knows only these;
// a received buffer of any other type is dropped.
#ifndef DEPLOY_REMOTESETUP_PROTOCOL_REMOTE_SETUP_BLOCKS_H_
#define DEPLOY_REMOTESETUP_PROTOCOL_REMOTE_SETUP_BLOCKS_H_

#include <cstdint>

enum RemoteSetupBlockType : std::int32_t {
  kRemoteSetupHandshakeBlock = 1,
  kFileTransferBlock = 2,
  kInstallInformationBlock = 3,
  kServerReadyBlock = 4,
};

// The port and network version a remote installation uses until an operation sets its own.
inline constexpr std::uint16_t kRemoteSetupDefaultPort = 2763;

#endif  // DEPLOY_REMOTESETUP_PROTOCOL_REMOTE_SETUP_BLOCKS_H_
