// The waiting side's installation against a client served over a loopback pair: the folder tree
// rebuilt below the receive folder, the paths it refuses, the setup program started there, and
// cancellation.
#include "deploy/remotesetup/server/server_installation_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "deploy/remotesetup/protocol/file_transfer_protocol.h"
#include "deploy/remotesetup/protocol/install_object_protocol.h"
#include "deploy/remotesetup/protocol/remote_setup_network.h"
#include "deploy/remotesetup/tests/setup_record.h"
#include "engine/network/network_settings.h"
#include "engine/network/testing/protocol_pair.h"
#include "platform/machine/machine_setup.h"
#include "platform/ui/responder.h"
#include "platform/ui/user.h"
#include "platform/win/tests/test_machine.h"

namespace {

namespace fs = std::filesystem;

constexpr char kDisk[] = "C:\\Media\\VRNLInst\\disk1";
const InstallingPeer kPeer{"DESTPC", "Ann", "10.0.0.7"};

// Cancels the installation's status as it answers its first file request.
class CancellingTransfer : public FileTransferProtocol {
 public:
  StatusPtr installation;
  void OnRequest(CommandBlock* block) override {
    // The cancel is set before the request is answered, so the file asked for may still arrive but
    // the next one must not be requested. Without a status the class serves as its base does.
    if (installation)
      installation->SetCancelled(true);
    FileTransferProtocol::OnRequest(block);
  }
};

// Serves the first file request, then closes the connection (from the client's end) as it gets
// the second one, unanswered.
class ClosingTransfer : public FileTransferProtocol {
 public:
  explicit ClosingTransfer(Connection& connection) : connection_(connection) {}
  void OnRequest(CommandBlock* block) override {
    // served_ is 0 only on the first request. From the second on the connection is closed and no
    // reply is sent, so the asking side has to notice the loss itself.
    if (served_++ == 0)
      FileTransferProtocol::OnRequest(block);
    else
      connection_.Close();
  }

 private:
  Connection& connection_;
  int served_ = 0;
};

class ServerInstallationProcessTest : public ::testing::Test {
 protected:
  ServerInstallationProcessTest() : machine_(machine::MachineTraits{}) {
    InstallRemoteSetupNetwork();
    // The responder is one shared instance, so boxes and answers from an earlier test would
    // otherwise count in this one.
    ui::Responder::Instance().Reset();
    const fs::path disk = machine_.c() / "Media" / "VRNLInst" / "disk1";
    fs::create_directories(disk / "sub" / "deeper");
    // The recorder, copied here under the name of the setup program, leaves recorder.txt when it
    // runs, so tests can tell whether and how it was started.
    fs::copy_file(fs::path(VRNL_BIN_DIR) / "sfx_recorder", disk / "Setup.exe");
    machine_.WriteFile(disk / "readme.txt", "read me");
    machine_.WriteFile(disk / "sub" / "empty.txt", "");
    machine_.WriteFile(disk / "sub" / "deeper" / "x.bin", std::string(4096, 'x'));
    // Written before information_ lists the folder and removed right after, so it is listed but
    // cannot be served.
    machine_.WriteFile(disk / "gone.txt", "deleted before the transfer");
    information_ =
        DynamicInstallInformation(std::string(kDisk) + "\\Setup.exe", "SERVER mingui cleanup");
    fs::remove(disk / "gone.txt");
    machine_.WriteFile(machine_.c() / "Media" / "VRNLInst" / "disk1X" / "evil", "outside");
  }
  ~ServerInstallationProcessTest() override { SetNetworkSettings(nullptr); }

  // Serves the information and its files from the client's end of the pair.
  void Serve(FileTransferProtocol& files) {
    // Both protocols must be advertised on the client's end before the switch to the asking end,
    // where the installation then runs.
    pair_.UseServing();
    files.SetServedFiles(&information_);
    ASSERT_TRUE(files.Advertise());
    ASSERT_TRUE(information_server_.Advertise());
    pair_.UseAsking();
  }
  // Installs with this machine's user answering `answer` to the question about the peer.
  bool Install(int answer = win::IDYES) {
    // The answer is prepared before Execute, which puts the question. The result is kept until
    // Finish has run and the last blocks are delivered, so that tests look at a settled folder.
    ui::Responder::Instance().AnswerNextBox("DESTPC", answer);
    ServerInstallationProcess process(&pair_.Asking(), kPeer, status_, "C:\\Tethra");
    EXPECT_TRUE(process.Initialize());
    const bool result = process.Execute();
    process.Finish();
    pair_.Asking().WaitUntilDelivered();
    return result;
  }
  fs::path Received() const { return machine_.c() / "Tethra"; }
  fs::path Record() const { return machine_.c() / "recorder.txt"; }
  std::vector<std::vector<std::string>> WaitForRecords() const {
    return remotesetup_testing::WaitForRecords(Record());
  }

  win::testing::TestMachine machine_;
  ProtocolPair pair_;
  // Declared before information_server_, which takes its address, and so destroyed after it.
  DynamicInstallInformation information_;
  InstallObjectProtocol information_server_{kInstallInformationBlock, &information_};
  StatusPtr status_{new Status(0, 100)};
};

TEST_F(ServerInstallationProcessTest, RebuildsTheFolderTreeAndStartsTheSetupProgram) {
  FileTransferProtocol files;
  Serve(files);
  // The missing gone.txt must not fail the installation: the result is true and the error code
  // stays 0.
  ASSERT_TRUE(Install());
  EXPECT_EQ(status_->GetErrorCode(), 0u);

  EXPECT_EQ(fs::file_size(Received() / "Setup.exe"),
            fs::file_size(machine_.c() / "Media" / "VRNLInst" / "disk1" / "Setup.exe"));
  EXPECT_EQ(fs::file_size(Received() / "readme.txt"), 7u);
  EXPECT_EQ(fs::file_size(Received() / "sub" / "deeper" / "x.bin"), 4096u);
  ASSERT_TRUE(fs::exists(Received() / "sub" / "empty.txt"));
  EXPECT_EQ(fs::file_size(Received() / "sub" / "empty.txt"), 0u);
  // The file deleted on the client is skipped.
  EXPECT_FALSE(fs::exists(Received() / "gone.txt"));

  // The setup program runs as a process of its own, so its record can appear after Install has
  // returned. Entry 1 is its command line and entry 2 the folder it was started in.
  const auto records = WaitForRecords();
  ASSERT_EQ(records.size(), 1u);
  ASSERT_GE(records[0].size(), 3u);
  EXPECT_EQ(records[0][1], "Setup.exe SERVER mingui cleanup");
  EXPECT_EQ(records[0][2], "C:\\Tethra");
}

TEST_F(ServerInstallationProcessTest, PathsOutsideTheRootOrTheReceiveFolderAreNotRequested) {
  std::vector<std::string> listed = information_.GetFiles();
  // The first path only shares the text of the root. Joined to the receive folder, the other two
  // would end at C:\disk1X\evil, which is checked below. Refused paths are skipped and the
  // installation still succeeds.
  listed.push_back("C:\\Media\\VRNLInst\\disk1X\\evil");
  listed.push_back(std::string(kDisk) + "\\..\\disk1X\\evil");
  listed.push_back(std::string(kDisk) + "\\sub\\..\\..\\disk1X\\evil");
  information_.SetFiles(listed);
  FileTransferProtocol files;
  Serve(files);
  ASSERT_TRUE(Install());
  EXPECT_TRUE(fs::exists(Received() / "readme.txt"));
  EXPECT_FALSE(fs::exists(machine_.c() / "disk1X"));
  EXPECT_FALSE(fs::exists(machine_.c() / "evil"));
  for (const auto& entry : fs::recursive_directory_iterator(Received()))
    EXPECT_NE(entry.path().filename(), "evil") << entry.path();
}

TEST_F(ServerInstallationProcessTest, ASetupProgramThatCannotBeStartedSetsError2) {
  struct Case {
    const char* launch_file;
  };
  // One path climbs out of the receive folder, one is absolute and names a program that does
  // exist, and one names a file that was never received.
  for (const Case& c : {Case{"..\\Setup.exe"}, Case{"C:\\Media\\VRNLInst\\disk1\\Setup.exe"},
                        Case{"Missing.exe"}}) {
    SCOPED_TRACE(c.launch_file);
    information_.SetLaunchFile(c.launch_file);
    // status_ lives through all rounds, so an error left by one would hide a missing one in the
    // next.
    status_->SetErrorCode(0);
    FileTransferProtocol files;
    Serve(files);
    EXPECT_FALSE(Install());
    EXPECT_EQ(status_->GetErrorCode(), ServerInstallationProcess::kLaunchFailed);
    EXPECT_FALSE(fs::exists(Record()));
  }
}

TEST_F(ServerInstallationProcessTest, CancellingDuringTheTransferRequestsNoFurtherFile) {
  CancellingTransfer files;
  // Sharing the installation's own status lets the serving side cancel it in the middle of a
  // transfer.
  files.installation = status_;
  Serve(files);
  EXPECT_FALSE(Install());
  std::size_t received = 0;
  for (const auto& entry : fs::recursive_directory_iterator(Received()))
    received += entry.is_regular_file() ? 1 : 0;
  // At most the file being sent when the cancel came arrives (the first listed may be the
  // deleted one).
  EXPECT_LE(received, 1u);
  EXPECT_FALSE(fs::exists(Received() / "readme.txt") && fs::exists(Received() / "Setup.exe"));
}

TEST_F(ServerInstallationProcessTest, ALostConnectionRequestsNoFurtherFileAndStartsNothing) {
  // The setup program arrives first; the connection goes before the rest of its files.
  std::vector<std::string> listed = information_.GetFiles();
  // The test does not rely on the order of the listing: it moves the setup program to the front,
  // to be the one file served. That it arrived must not be enough to start it.
  std::erase(listed, std::string(kDisk) + "\\Setup.exe");
  listed.insert(listed.begin(), std::string(kDisk) + "\\Setup.exe");
  information_.SetFiles(listed);
  ClosingTransfer files(pair_.Serving());
  Serve(files);
  EXPECT_FALSE(Install());
  EXPECT_TRUE(fs::exists(Received() / "Setup.exe"));
  EXPECT_FALSE(fs::exists(Received() / "readme.txt"));
  EXPECT_FALSE(fs::exists(Record()));
}

TEST_F(ServerInstallationProcessTest, TheUserIsAskedAboutThePeerAndNoRequestsNothing) {
  FileTransferProtocol files;
  Serve(files);
  EXPECT_FALSE(Install(win::IDNO));
  // No counts as a cancel, and not even the receive folder is made.
  EXPECT_TRUE(status_->IsCancelled());
  EXPECT_FALSE(fs::exists(Received()));
  EXPECT_FALSE(fs::exists(Record()));

  const auto shown = ui::Responder::Instance().Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].text.find("\"DESTPC\" (user \"Ann\", address 10.0.0.7)"), std::string::npos);
  EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"&Yes", "&No"}));
}

TEST_F(ServerInstallationProcessTest, NobodyAtTheScreenMeansNo) {
  FileTransferProtocol files;
  Serve(files);
  // Clears any prepared answer, and Install is not used because it would prepare one.
  ui::Responder::Instance().Reset();
  ServerInstallationProcess process(&pair_.Asking(), kPeer, status_, "C:\\Tethra");
  ASSERT_TRUE(process.Initialize());
  EXPECT_FALSE(process.Execute());
  EXPECT_FALSE(fs::exists(Received()));
}

TEST_F(ServerInstallationProcessTest, ACancelledInstallationAsksForNothing) {
  FileTransferProtocol files;
  Serve(files);
  // Set before Execute, so the Yes prepared by Install must make no difference.
  status_->SetCancelled(true);
  EXPECT_FALSE(Install());
  EXPECT_FALSE(fs::exists(Received()));
}

}  // namespace
