/*
 * Checks that the remote installer's network settings, once installed, replace the engine's own
 * for ports, version and accepted block types. Settings and version belong to the whole process,
 * so the tests install what they need and the fixture clears both afterwards. Blocks go through
 * the factory as raw bytes, the way received ones would, and a null result means the type was
 * refused.
 */
#include "deploy/remotesetup/protocol/remote_setup_network.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "deploy/remotesetup/protocol/file_transfer_command_block.h"
#include "engine/network/command_block.h"
#include "engine/network/command_block_factory.h"
#include "engine/network/ip_network.h"
#include "engine/network/network_globals.h"
#include "engine/network/serial_command_block.h"

namespace {

class RemoteSetupNetworkTest : public ::testing::Test {
 protected:
  ~RemoteSetupNetworkTest() override {
    SetNetworkSettings(nullptr);
    SetNetworkVersion(0);
  }
};

// Builds a bare 64-byte request of the given type and passes only its bytes to the factory, so the
// result shows which types the settings in force accept.
std::unique_ptr<CommandBlock> Rebuild(std::int32_t type) {
  CommandBlock block(64);
  block.SetType(type);
  block.SetKind(kRequestKind);
  return CommandBlockFactory::Instance().CreateFromBytes(block.GetBuffer(), block.GetLength());
}

TEST_F(RemoteSetupNetworkTest, SettingsReplaceTheEnginesOptionsForThisProcess) {
  // The engine's settings: no options here, so no ports, and the version base 12294.
  SetNetworkVersion(0x4000);
  EXPECT_EQ(GetNetworkVersion(), 0x4000 + kNetworkVersionBase);
  EXPECT_NE(Rebuild(kImageListBlock), nullptr);

  InstallRemoteSetupNetwork();
  EXPECT_EQ(GetNetworkSettings().GetTcpPort(), 2763);
  EXPECT_EQ(GetNetworkSettings().GetUdpPort(), 2763);
  // 0x12344000 comes back as 0x4000: only the low 16 bits are kept, and kNetworkVersionBase is not
  // added as it was under the engine's settings.
  ConfigureRemoteSetupNetwork(3001, 0x12344000);
  EXPECT_EQ(GetNetworkVersion(), 0x4000);
  EXPECT_EQ(GetNetworkSettings().GetTcpPort(), 3001);

  IpNetwork* network = IpNetwork::Acquire();
  EXPECT_EQ(network->GetTcpPort(), 3001);
  EXPECT_TRUE(network->CanBroadcast());
  EXPECT_EQ(network->WaitForFirstResponse(nullptr), 0);
  EXPECT_EQ(network->LookForMachinesOnNetwork(nullptr), 0);
  IpNetwork::Release();
}

TEST_F(RemoteSetupNetworkTest, OnlyTheInstallersBlockTypesAreTakenIn) {
  InstallRemoteSetupNetwork();
  struct Case {
    std::int32_t type;
    bool taken;
  };
  for (const Case& c : {Case{kServerReadyBlock, true}, Case{kInstallInformationBlock, true},
                        Case{kImageListBlock, false}, Case{kDetectionBlock, false},
                        Case{kFavrikMigrationBlock, false}}) {
    SCOPED_TRACE(c.type);
    std::unique_ptr<CommandBlock> block = Rebuild(c.type);
    EXPECT_EQ(block != nullptr, c.taken);
    if (block) {
      EXPECT_NE(dynamic_cast<SerialCommandBlock*>(block.get()), nullptr);
    }
  }

  // A file request must come back as its own class, with the path read from the bytes.
  FileTransferCommandBlock request = FileTransferCommandBlock::MakeRequest("C:\\S\\a");
  std::unique_ptr<CommandBlock> rebuilt =
      CommandBlockFactory::Instance().CreateFromBytes(request.GetBuffer(), request.GetLength());
  auto* file_request = dynamic_cast<FileTransferCommandBlock*>(rebuilt.get());
  ASSERT_NE(file_request, nullptr);
  EXPECT_EQ(file_request->GetPath(), "C:\\S\\a");
}

}  // namespace
