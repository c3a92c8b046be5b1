// The guided-migration protocol between a destination and a source engine over a loopback pair:
// the block's bytes, the making the source runs for a make request, the status it streams, the
// requests it ignores and the end of a wait on a lost connection.
#include "engine/settings/favrik_migration_protocol.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/network/network_command.h"
#include "engine/network/testing/protocol_pair.h"
#include "engine/settings/favrik_migration_command_block.h"
#include "engine/settings/making_favrik_scripts_process.h"
#include "engine/settings/settings_tree_protocol.h"
#include "engine/settings/tests/guided_machine.h"
#include "engine/testing/memory_storage.h"
#include "engine/testing/peer_executor.h"
#include "platform/win/handle_table.h"
#include "platform/win/sync.h"
#include "platform/win/thread.h"
#include "platform/win/waitable.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr char kEditor[] = "C:\\Program Files\\Edit\\edit.exe";
constexpr char kPaint[] = "C:\\Program Files\\Paint\\paint.exe";

// Copies the block's full size, so a comparison covers the header and the extra data together.
Bytes BytesOf(const CommandBlock& block) {
  return Bytes(block.GetBuffer(), block.GetBuffer() + block.GetSize());
}

TEST(FavrikMigrationCommandBlockTest, ARequestIs46BytesWithItsCodeAfterTheStatusRequest) {
  struct Case {
    FavrikMigrationCommandBlock block;
    std::uint8_t kind;
    std::uint8_t code;
  } cases[] = {
      {FavrikMigrationCommandBlock::MakeScriptsRequest(false), 0, 1},
      {FavrikMigrationCommandBlock::MakeScriptsRequest(true), 0, 2},
      {FavrikMigrationCommandBlock::StatusRequest(true), 1, 0},
      {FavrikMigrationCommandBlock::StatusRequest(false), 0, 0},
  };
  // The expected block starts as 46 zeros and gets five values, so the comparison also pins every
  // other byte to zero. MakeScriptsRequest(true), for example, is 9 at offset 0, 46 at 8, 2 at 38
  // and 2 at 41. Only the status request for true sets offset 32.
  for (const Case& c : cases) {
    Bytes expected(46, 0);
    expected[0] = 9;   // block type
    expected[8] = 46;  // size
    expected[32] = c.kind;
    expected[38] = 2;  // size of the extra data
    expected[41] = c.code;
    EXPECT_EQ(BytesOf(c.block), expected);
    EXPECT_EQ(c.block.GetRequestCode(), c.code);
  }
  Status status(0, 100);
  // A reply built from a Status still carries the code field, with the value 0.
  const FavrikMigrationCommandBlock reply(StatusCommandBlock::kEntireStatus, status);
  EXPECT_EQ(reply.GetRequestCode(), 0);
  // A status-protocol block without the code carries none.
  const StatusCommandBlock bare(9, StatusCommandBlock::kEntireStatus, false, 0);
  // The block is rebuilt from the bare block's bytes. The answer -1 keeps a missing code apart
  // from 0, which is a real code.
  const FavrikMigrationCommandBlock read(bare.GetBuffer(), bare.GetLength(), false);
  EXPECT_EQ(read.GetRequestCode(), -1);
}

// Counts the replies it applies and keeps the more flag of each.
class WatchingProtocol : public FavrikMigrationProtocol {
 public:
  using FavrikMigrationProtocol::FavrikMigrationProtocol;
  // Notes the flag before the base class handles the reply, so the vector holds one entry per
  // reply in order of arrival. Read it only once the replies have been delivered.
  void ApplyReply(StatusCommandBlock& reply) override {
    more_.push_back(reply.HasMoreFlag());
    FavrikMigrationProtocol::ApplyReply(reply);
  }
  // Sends a request of any code.
  bool SendCode(std::int32_t code) {
    // The subscription has to stand before anything is sent. If it fails, no request leaves and
    // the result is false.
    if (!Subscribe(nullptr))
      return false;
    FavrikMigrationCommandBlock request =
        code == 2 ? FavrikMigrationCommandBlock::MakeScriptsRequest(true)
                  : FavrikMigrationCommandBlock::MakeScriptsRequest(false);
    // Overwrites the code in a finished request. For 1 and 2 this changes nothing; it exists for
    // codes such as 3, for which there is no factory method.
    request.WriteUInt16(41, static_cast<std::uint16_t>(code));
    return SendCommandBlock(request);
  }
  std::vector<bool> more_;
};

class GuidedProtocolTest : public GuidedMachineTest {
 protected:
  void SetUp() override {
    GuidedMachineTest::SetUp();
    WriteApplications({std::string(kEditor) + "|Edit|", std::string(kPaint) + "|Paint|"});
    // The source lists its applications; the destination shows the same tree.
    source_ = std::make_unique<PeerExecutor>(false, false, std::make_unique<MemoryStorage>());
    DetectGuidedTree(*source_);
    // The destination gets a copy of the source's tree, so a path selected on one side also exists
    // on the other.
    destination_ = std::make_unique<PeerExecutor>(true, true, std::make_unique<MemoryStorage>());
    *destination_->GetSettingsTreeManager().GetCurrentTree(2) =
        *source_->GetSettingsTreeManager().GetCurrentTree(2);

    // A manual-reset event, at first not signaled. It stays signaled after a completion until it
    // is reset, which is why the tests reset it before a wait.
    done_ = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
    pair_ = std::make_unique<ProtocolPair>();
    server_ = std::make_unique<FavrikMigrationProtocol>();
    trees_ = std::make_unique<SettingsTreeProtocol>(*source_);
    // Protocols attach to the side of the pair in use at the time. The two serving ones are
    // advertised on the serving side, then the pair is switched so that whatever a test creates
    // later asks.
    pair_->UseServing();
    server_->Prepare(*source_);
    ASSERT_TRUE(server_->Advertise());
    ASSERT_TRUE(trees_->Advertise());
    pair_->UseAsking();
  }
  // The order matters: the serving protocols refer to the source executor and use the pair, so
  // they go first, then the pair, and only then the event and the executors.
  void TearDown() override {
    StopServing();
    pair_.reset();
    win::CloseHandle(done_);
    destination_.reset();
    source_.reset();
    GuidedMachineTest::TearDown();
  }

  // May run twice, once from a test and again from TearDown; the check of server_ turns the second
  // call into nothing. The cancels are made on the serving side, where the protocols were
  // advertised.
  void StopServing() {
    if (!server_)
      return;
    pair_->UseServing();
    server_->Cancel();
    trees_->Cancel();
    server_.reset();
    trees_.reset();
    pair_->UseAsking();
  }
  // The path must exist in the tree, as the node found is used without a check. The state is set
  // on one item directly, so the tree has to update its states afterwards.
  void Select(PeerExecutor& executor, const std::string& path) {
    SettingsTree& tree = *executor.GetSettingsTreeManager().GetCurrentTree(2);
    tree.FindByPath(path)->item.SetState(SettingsObject::Selected);
    tree.UpdateStates();
  }
  // Asks for `code`, then watches the entire status; whether the watch completed in time.
  bool MakeAndWatch(WatchingProtocol& asker, std::int32_t code) {
    // Without the reset, the signal of an earlier round would end this wait at once.
    win::ResetEvent(done_);
    EXPECT_TRUE(asker.SendCode(code));
    NetworkCommand completion(done_);
    if (!asker.RequestStatus(&completion, true))
      return false;
    const bool done = win::WaitForSingleObject(done_, 10000) == win::WAIT_OBJECT_0;
    // Done after a timeout too, so that no reply is still being applied when the test reads more_
    // and `completion` goes out of scope.
    pair_->Asking().WaitUntilDelivered();
    return done;
  }
  // The scripts folder is a path on the simulated machine, so it is translated to the host's file
  // system before the look.
  static bool SourceMade(const std::string& script) {
    return std::filesystem::exists(
        options_testing::HostOf(std::string(kScriptsFolder) + "\\" + script));
  }

  std::unique_ptr<PeerExecutor> source_;
  std::unique_ptr<PeerExecutor> destination_;
  std::unique_ptr<ProtocolPair> pair_;
  std::unique_ptr<FavrikMigrationProtocol> server_;
  std::unique_ptr<SettingsTreeProtocol> trees_;
  win::HANDLE done_ = nullptr;
};

// The selection is made only on the destination's tree, so the editor's files can appear only if
// it reached the source. The absent paint script shows that nothing unselected was made.
TEST_F(GuidedProtocolTest, TheDestinationsSelectionIsMadeOnTheSource) {
  // The making takes a second: the source reports about every 250 ms meanwhile.
  WriteSettings({"delay=1000"});
  Select(*destination_, "Other Applications\\edit\\Application");
  StatusPtr status(new Status(0, 100));
  MakingFavrikScriptsProcess making(*destination_, status);
  ASSERT_TRUE(making.Initialize());
  EXPECT_TRUE(making.Execute());
  making.Finish();
  EXPECT_TRUE(status->IsFinished());
  EXPECT_FALSE(status->IsCancelled());
  EXPECT_TRUE(SourceMade("Edit.script"));
  EXPECT_TRUE(SourceMade("Edit.KYVSYM"));
  EXPECT_FALSE(SourceMade("Paint.script"));
}

TEST_F(GuidedProtocolTest, MakeRequestsOneAndTwoStreamTheMakingUntilItEnds) {
  WriteSettings({"delay=800"});
  // The asker sends a bare code and no tree, so the selection is set on the source's own tree.
  Select(*source_, "Other Applications\\paint\\Settings");
  // Both codes must give the same making. The script is removed before each round, as the file of
  // the first would otherwise satisfy the check in the second.
  for (std::int32_t code : {1, 2}) {
    SCOPED_TRACE(code);
    std::filesystem::remove(
        options_testing::HostOf(std::string(kScriptsFolder) + "\\Paint.script"));
    WatchingProtocol asker;
    ASSERT_TRUE(MakeAndWatch(asker, code));
    EXPECT_TRUE(SourceMade("Paint.script"));
    // With a report about every 250 ms, a making of 800 ms gives at least three replies. All but
    // the last announce more, and the cleared flag ends the watch.
    ASSERT_GE(asker.more_.size(), 3u);
    EXPECT_TRUE(asker.more_.front());
    EXPECT_FALSE(asker.more_.back());
    EXPECT_TRUE(asker.GetWatchedStatus()->IsFinished());
  }
}

TEST_F(GuidedProtocolTest, AnotherCodeGetsNoReply) {
  Select(*source_, "Other Applications\\paint\\Settings");
  WatchingProtocol asker;
  ASSERT_TRUE(asker.SendCode(3));
  // The event is tied to a new subscription after the request has left. A reply would signal it,
  // so half a second of silence is the expected result.
  win::ResetEvent(done_);
  NetworkCommand completion(done_);
  ASSERT_TRUE(asker.Subscribe(&completion));
  EXPECT_EQ(win::WaitForSingleObject(done_, 500), win::WAIT_TIMEOUT);
  EXPECT_TRUE(asker.more_.empty());
  EXPECT_FALSE(SourceMade("Paint.script"));
}

TEST_F(GuidedProtocolTest, ALostConnectionEndsTheWaitWithFalse) {
  WriteSettings({"delay=5000"});
  Select(*destination_, "Other Applications\\edit\\Application");
  StatusPtr status(new Status(0, 100));
  // Starts as true, so that the false checked below can come only from Execute.
  std::atomic<bool> made{true};
  // Execute blocks until the making ends, so it runs on its own thread while this one watches for
  // the script and closes the connection. The delay of five seconds leaves time to do so during
  // the making.
  std::thread making_thread([&] {
    MakingFavrikScriptsProcess making(*destination_, status);
    making.Initialize();
    made = making.Execute();
    making.Finish();
  });
  // Once the source is making the editor's script, the connection goes.
  while (!SourceMade("Edit.script"))
    win::Sleep(20);
  pair_->Serving().Close();
  // The thread uses locals of this test by reference, so it must end before they are read or
  // destroyed.
  making_thread.join();
  EXPECT_FALSE(made);
  EXPECT_TRUE(status->IsCancelled());
}

TEST_F(GuidedProtocolTest, ASourceLostBeforeTheRequestsLeaveEndsTheMakingWithFalse) {
  Select(*destination_, "Other Applications\\edit\\Application");
  // First the protocols are withdrawn, then the serving side is dropped. Initialize still succeeds
  // after that; the loss shows only in Execute, which gives false and cancels the status.
  StopServing();
  pair_->DropServing();
  StatusPtr status(new Status(0, 100));
  MakingFavrikScriptsProcess making(*destination_, status);
  ASSERT_TRUE(making.Initialize());
  EXPECT_FALSE(making.Execute());
  making.Finish();
  EXPECT_TRUE(status->IsCancelled());
  EXPECT_FALSE(SourceMade("Edit.script"));
}

}  // namespace
