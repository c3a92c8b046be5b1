// The remote installer's protocols over a loopback pair of connections: files in chunks of 2048
// bytes, the refusals of the serving side, and the two objects of the serial protocols.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "deploy/remotesetup/protocol/dynamic_install_information.h"
#include "deploy/remotesetup/protocol/file_transfer_command_block.h"
#include "deploy/remotesetup/protocol/file_transfer_protocol.h"
#include "deploy/remotesetup/protocol/install_object_protocol.h"
#include "deploy/remotesetup/protocol/remote_setup_network.h"
#include "deploy/remotesetup/protocol/server_ready.h"
#include "engine/network/network_settings.h"
#include "engine/network/testing/protocol_pair.h"
#include "platform/win/error.h"
#include "platform/win/tests/test_machine.h"

namespace {

// The parts of a reply that the tests compare. The defaulted operator== lets whole vectors of them
// be compared.
struct Reply {
  std::uint16_t code;
  std::uint32_t chunk_length;
  bool more;
  bool error;
  bool operator==(const Reply&) const = default;
};

// Records every reply before the protocol takes it in.
class RecordingTransfer : public FileTransferProtocol {
 public:
  using FileTransferProtocol::FileTransferProtocol;
  void OnReply(CommandBlock* block) override {
    Record(block);
    FileTransferProtocol::OnReply(block);
  }
  void OnErrorReply(CommandBlock* block) override {
    Record(block);
    FileTransferProtocol::OnErrorReply(block);
  }
  std::vector<Reply> replies;

 private:
  // Returns void because ASSERT_NE needs that; a failed cast ends only this method, and the caller
  // still hands the block to the base class.
  void Record(CommandBlock* block) {
    auto* reply = dynamic_cast<FileTransferCommandBlock*>(block);
    ASSERT_NE(reply, nullptr);
    replies.push_back(
        {reply->GetCode(), reply->GetChunkLength(), reply->HasMoreFlag(), reply->HasErrorFlag()});
  }
};

class RemoteSetupTransferTest : public ::testing::Test {
 protected:
  RemoteSetupTransferTest() {
    InstallRemoteSetupNetwork();
    information_.SetRoot("C:\\Setup");
  }
  ~RemoteSetupTransferTest() override { SetNetworkSettings(nullptr); }

  std::string Write(const std::string& name, const std::string& bytes) {
    machine_.WriteFile(machine_.c() / "Setup" / name, bytes);
    return "C:\\Setup\\" + name;
  }
  void Serve() {
    // The end of the pair in use decides where a protocol works, so server_ is advertised on the
    // serving end and the switch back leaves later requests to the asking end.
    pair_.UseServing();
    server_.SetServedFiles(&information_);
    ASSERT_TRUE(server_.Advertise());
    pair_.UseAsking();
  }
  // Asks for `remote` into C:\Received\<local>; the status of the exchange.
  StatusPtr Fetch(RecordingTransfer& asker, const std::string& remote, const std::string& local) {
    // The command is tied to the asker's own status, so once Wait returns, that status holds the
    // outcome. Delivery has to finish as well before a test looks at the recorded replies or the
    // received file.
    NetworkCommand completion(asker.GetStatus().get());
    EXPECT_TRUE(asker.RequestFile(remote, "C:\\Received\\" + local, &completion));
    EXPECT_TRUE(completion.Wait());
    pair_.Asking().WaitUntilDelivered();
    return asker.GetStatus();
  }
  std::filesystem::path Received(const std::string& local) const {
    return machine_.c() / "Received" / local;
  }
  // Binary mode keeps the bytes as they are. A missing file reads as an empty text, so a test that
  // compares contents has to check first that the file exists.
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Members are destroyed in reverse order, so server_ goes before information_, whose address it
  // was given, and before the pair.
  win::testing::TestMachine machine_;
  ProtocolPair pair_;
  DynamicInstallInformation information_;
  FileTransferProtocol server_;
};

TEST_F(RemoteSetupTransferTest, AFileArrivesInChunksOf2048Bytes) {
  std::filesystem::create_directories(machine_.c() / "Received");
  struct Case {
    std::size_t size;
    std::vector<Reply> replies;
  };
  // A chunk shorter than 2048 ends the file, and a full one sets the more flag. So 5000 bytes are
  // 2048 + 2048 + 904, while 4096 bytes need a third, empty reply, since the second was full. An
  // empty file still takes one reply.
  const Case cases[] = {
      {0, {{1, 0, false, false}}},
      {100, {{1, 100, false, false}}},
      {4096, {{1, 2048, true, false}, {1, 2048, true, false}, {1, 0, false, false}}},
      {5000, {{1, 2048, true, false}, {1, 2048, true, false}, {1, 904, false, false}}},
  };
  std::vector<std::string> files;
  for (const Case& c : cases) {
    std::string bytes(c.size, '\0');
    for (std::size_t at = 0; at < c.size; ++at)
      bytes[at] = static_cast<char>(at * 7);
    files.push_back(Write("f" + std::to_string(c.size), bytes));
  }
  information_.SetFiles(files);
  Serve();
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    const Case& c = cases[index];
    SCOPED_TRACE(c.size);
    RecordingTransfer asker;
    const StatusPtr status = Fetch(asker, files[index], "f" + std::to_string(c.size));
    EXPECT_EQ(status->GetErrorCode(), 0u);
    EXPECT_EQ(asker.replies, c.replies);
    const auto local = Received("f" + std::to_string(c.size));
    // Without this an empty file that was never created would pass the comparison below.
    ASSERT_TRUE(std::filesystem::exists(local));
    EXPECT_EQ(Read(local), Read(machine_.c() / "Setup" / ("f" + std::to_string(c.size))));
  }
}

TEST_F(RemoteSetupTransferTest, TheServingSideSendsOnlyListedFilesItCanOpen) {
  std::filesystem::create_directories(machine_.c() / "Received");
  const std::string listed = Write("listed.txt", "offered");
  const std::string secret = Write("secret.txt", "not offered");
  // secret.txt exists but is not listed, and gone.txt is listed but was never written, so each
  // refusal has one cause.
  information_.SetFiles({listed, "C:\\Setup\\gone.txt"});
  Serve();

  struct Case {
    std::string remote;
    std::uint32_t error;
  };
  for (const Case& c : {Case{secret, win::ERROR_ACCESS_DENIED},
                        Case{"C:\\Setup\\gone.txt", win::ERROR_FILE_NOT_FOUND}}) {
    SCOPED_TRACE(c.remote);
    RecordingTransfer asker;
    const StatusPtr status = Fetch(asker, c.remote, "out.txt");
    EXPECT_EQ(status->GetErrorCode(), c.error);
    EXPECT_EQ(asker.replies, (std::vector<Reply>{{0, 0, false, true}}));
    // A refused request must not leave an empty local file behind.
    EXPECT_FALSE(std::filesystem::exists(Received("out.txt")));
  }

  // A request with another code is answered as an unexpected one.
  RecordingTransfer asker;
  NetworkCommand completion(asker.GetStatus().get());
  FileTransferCommandBlock odd = FileTransferCommandBlock::MakeRequest(listed);
  // Bytes 32 and 33 of a request hold its code, normally 0. The path is a listed one, so the code
  // is the only thing to object to; SendRequest is used because RequestFile takes no code.
  odd.WriteUInt16(32, 7);
  ASSERT_TRUE(asker.SendRequest(&completion, odd));
  EXPECT_TRUE(completion.Wait());
  EXPECT_EQ(asker.GetStatus()->GetErrorCode(), 1u);
  EXPECT_EQ(asker.replies, (std::vector<Reply>{{0, 0, false, true}}));
}

TEST_F(RemoteSetupTransferTest, ALocalFileThatCannotBeCreatedEndsItsExchange) {
  information_.SetFiles({Write("a.txt", "abc")});
  Serve();
  RecordingTransfer asker;
  // C:\Received does not exist.
  const StatusPtr status = Fetch(asker, "C:\\Setup\\a.txt", "a.txt");
  // The failure is on the asking side: the serving side has the file and lists it. The exchange
  // must still complete, or Wait in Fetch would not return.
  EXPECT_NE(status->GetErrorCode(), 0u);
  EXPECT_TRUE(status->IsCancelled());
}

TEST_F(RemoteSetupTransferTest, TheSerialProtocolsCarryTheInformationAndServerReady) {
  information_.SetLaunchFile("Setup.exe");
  information_.SetCommandLine("SERVER mingui cleanup");
  // These files need not exist, as only the list is carried and nothing is opened.
  information_.SetFiles({"C:\\Setup\\Setup.exe", "C:\\Setup\\sub\\data.bin"});
  bool notified = false;
  ServerReady served_ready(true, NetworkCommand(&notified));

  pair_.UseServing();
  InstallObjectProtocol information_server(kInstallInformationBlock, &information_);
  // Both objects are served on one connection; the block type decides which protocol gets a
  // request.
  InstallObjectProtocol ready_server(kServerReadyBlock, &served_ready);
  ASSERT_TRUE(information_server.Advertise());
  ASSERT_TRUE(ready_server.Advertise());
  pair_.UseAsking();

  DynamicInstallInformation received;
  InstallObjectProtocol information_asker(kInstallInformationBlock, &received);
  NetworkCommand information_done(information_asker.GetStatus().get());
  ASSERT_TRUE(information_asker.RequestObject(&information_done));
  ASSERT_TRUE(information_done.Wait());
  EXPECT_EQ(information_asker.GetStatus()->GetErrorCode(), 0u);
  EXPECT_EQ(received.GetRoot(), "C:\\Setup");
  EXPECT_EQ(received.GetLaunchFile(), "Setup.exe");
  EXPECT_EQ(received.GetCommandLine(), "SERVER mingui cleanup");
  EXPECT_EQ(received.GetFiles(), information_.GetFiles());

  // Starts out not ready, so IsReady can turn true only through the archive read from the reply.
  ServerReady ready;
  InstallObjectProtocol ready_asker(kServerReadyBlock, &ready);
  NetworkCommand ready_done(ready_asker.GetStatus().get());
  ASSERT_TRUE(ready_asker.RequestObject(&ready_done));
  ASSERT_TRUE(ready_done.Wait());
  EXPECT_TRUE(ready.IsReady());
  // Serving the ready object is how the waiting side learns that it may start asking.
  EXPECT_TRUE(notified);
  // Lets delivery finish while the askers and the objects they fill are still alive.
  pair_.Asking().WaitUntilDelivered();
}

}  // namespace
