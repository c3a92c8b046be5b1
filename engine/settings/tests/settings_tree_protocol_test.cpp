// The settings-tree protocol between a source and a destination executor over a loopback pair
// of connections: fetching a tree, sending states and checks, reconciliation, verification,
// error replies, and blocks from a peer that does not keep to the layout.
#include "engine/settings/settings_tree_protocol.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/network/command_block_factory.h"
#include "engine/network/testing/loopback_connection.h"
#include "engine/settings/settings_tree_command_block.h"
#include "engine/settings/tests/settings_machine.h"
#include "engine/testing/recording_log.h"
#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/sync.h"
#include "platform/win/waitable.h"

namespace {

using Block = SettingsTreeCommandBlock;
using Node = SettingsTree::Node;
using State = SettingsObject::State;

// The connection source is a plain function without context, so the connection it returns is kept
// here. SetUp points it first at the serving end and then at the asking end.
Connection* current_connection = nullptr;

Connection* CurrentConnection() {
  return current_connection;
}

// The paths of a tree's nodes below the root, in pre-order.
void CollectPaths(const Node& node, std::vector<std::string>& paths) {
  for (const auto& child : node.children) {
    // The false argument leaves out the root's title, so source and destination paths compare
    // directly: "A\\A1", not "System\\A\\A1".
    paths.push_back(SettingsTree::PathOf(*child, false));
    CollectPaths(*child, paths);
  }
}

std::vector<std::string> PathsOf(SettingsTree& tree) {
  std::vector<std::string> paths;
  CollectPaths(tree.GetRoot(), paths);
  return paths;
}

// Both sides live in one process. The base fixture's executor_ is the source, with server_
// answering on the second connection; destination_ is the other side, and the protocols that tests
// create for it ask over the first connection.
class SettingsTreeProtocolTest : public SettingsMachineTest {
 protected:
  void SetUp() override {
    SettingsMachineTest::SetUp();
    destination_ = std::make_unique<ExecutorThread>(1002);
    destination_->SetFlag(ExecutorThread::kDestinationSide, true);
    pair_ = LoopbackConnection::CreatePair();
    SetExecutorConnectionSource(CurrentConnection);
    // The event is manual-reset and starts unsignalled: it stays set once an exchange completes,
    // until Finish resets it.
    done_ = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);

    // System: A (A1, A2 (A2x)), B; A1 disabled.
    SettingsTree& system = Tree(SettingsTreeManager::kSystem);
    // This item has all its text fields filled with different values and an icon of 4, so a field
    // lost or swapped on the way would show at the destination.
    SettingsObject a("A", "StoreA", "ApplyA", "ValidateA", "System Scripts\\a.script", 4);
    a.SetCompiledScriptPath("Compiled\\a.kyc");
    a.SetDetectedFile("C:\\a.exe");
    system.InsertAtPath(a, "");
    // The disabled item serves several tests: it must arrive enabled after a fetch, stay
    // unselected when A is checked, and draw an error when checked itself.
    system.InsertAtPath(SettingsObject("A1", "Store"), "A").item.SetEnabled(false);
    system.InsertAtPath(SettingsObject("A2", "Store"), "A");
    system.InsertAtPath(SettingsObject("A2x", "Store"), "A\\A2");
    system.InsertAtPath(SettingsObject("B", "Store"), "");

    server_ = std::make_unique<SettingsTreeProtocol>(*executor_);
    // Advertise has to see the serving end as the current connection. Afterwards the asking end is
    // made current, so that the requests of the tests go out from there.
    current_connection = pair_.second.get();
    ASSERT_TRUE(server_->Advertise());
    current_connection = pair_.first.get();
  }
  void TearDown() override {
    // The order matters: the server is cancelled and both connections go before it is destroyed,
    // so nothing can still be delivered to it. The event and the destination executor outlive the
    // exchanges that use them.
    server_->Cancel();
    pair_.first.reset();
    pair_.second.reset();
    server_.reset();
    SetExecutorConnectionSource(nullptr);
    win::CloseHandle(done_);
    destination_.reset();
    SettingsMachineTest::TearDown();
  }

  SettingsTree& Source(std::int32_t kind = SettingsTreeManager::kSystem) { return Tree(kind); }
  SettingsTree& Destination(std::int32_t kind = SettingsTreeManager::kSystem) {
    return *destination_->GetSettingsTreeManager().GetCurrentTree(kind);
  }
  LoopbackConnection& asking() { return *pair_.first; }
  LoopbackConnection& serving() { return *pair_.second; }

  // Waits (at most ten seconds) for the exchange that `sent` started to complete.
  bool Finish(bool sent) {
    // A request that was not sent signals nothing, so this returns at once instead of waiting out
    // the ten seconds.
    if (!sent)
      return false;
    const bool done = win::WaitForSingleObject(done_, 10000) == win::WAIT_OBJECT_0;
    // Waiting for the asking end as well means that the tree, count and status read after Finish
    // no longer change.
    asking().WaitUntilDelivered();
    // The event does not reset itself. Left signalled, it would make the next Finish in the same
    // test return before its exchange is over.
    win::ResetEvent(done_);
    return done;
  }
  // Waits until the source handled everything sent to it.
  void Settle() { serving().WaitUntilDelivered(); }

  std::unique_ptr<ExecutorThread> destination_;
  std::unique_ptr<SettingsTreeProtocol> server_;
  LoopbackConnection::Pair pair_;
  win::HANDLE done_ = nullptr;
};

TEST_F(SettingsTreeProtocolTest, FetchingATreeCountsTheRootButNeverSendsIt) {
  SettingsTreeProtocol asker(*destination_);
  NetworkCommand completion(done_);
  ASSERT_TRUE(Finish(asker.RequestItems(&completion, Destination().GetRoot(), false)));

  // The root and A, A1, A2, A2x and B make 6, while the list below has five paths: nothing arrives
  // for the root.
  EXPECT_EQ(asker.GetCount(), 6u);
  EXPECT_FALSE(asker.GetStatus()->IsCancelled());
  EXPECT_EQ(PathsOf(Destination()),
            (std::vector<std::string>{"A", "A\\A1", "A\\A2", "A\\A2\\A2x", "B"}));
  const SettingsObject& a = Destination().FindByPath("A")->item;
  EXPECT_EQ(a.GetStoreFunction(), "StoreA");
  EXPECT_EQ(a.GetApplyFunction(), "ApplyA");
  EXPECT_EQ(a.GetValidateFunction(), "ValidateA");
  EXPECT_EQ(a.GetScriptPath(), "System Scripts\\a.script");
  EXPECT_EQ(a.GetCompiledScriptPath(), "Compiled\\a.kyc");
  EXPECT_EQ(a.GetDetectedFile(), "C:\\a.exe");
  EXPECT_EQ(a.GetIcon(), 4);
  // State and Enabled are not carried.
  EXPECT_EQ(a.GetState(), State::Unselected);
  EXPECT_TRUE(Destination().FindByPath("A\\A1")->item.IsEnabled());

  // Children only, and a total request that keeps that flag.
  SettingsTreeProtocol second(*destination_);
  // The flag asks for children only. A has A1 and A2, hence the count of 2; A2x lies one level
  // deeper and is left out.
  ASSERT_TRUE(Finish(second.RequestItems(&completion, *Destination().FindByPath("A"), true)));
  EXPECT_EQ(second.GetCount(), 2u);
  Block total(Block::kTotalRequest, Destination().FindByPath("A"), 0);
  ASSERT_TRUE(Finish(second.SendRequest(&completion, total)));
  EXPECT_EQ(second.GetCount(), 2u);
}

TEST_F(SettingsTreeProtocolTest, AnItemAlreadyThereInAnotherCaseIsLeftAsItIs) {
  Destination().InsertAtPath(SettingsObject("a", "Mine"), "");
  SettingsTreeProtocol asker(*destination_);
  NetworkCommand completion(done_);
  // The source's "A" meets the existing "a". No second node is made, and the functions already
  // there are not overwritten; "B" has no counterpart and is added.
  ASSERT_TRUE(Finish(asker.RequestItems(&completion, Destination().GetRoot(), true)));
  EXPECT_EQ(PathsOf(Destination()), (std::vector<std::string>{"a", "B"}));
  EXPECT_EQ(Destination().FindByPath("a")->item.GetStoreFunction(), "Mine");
}

TEST_F(SettingsTreeProtocolTest, StatesAndChecksChangeTheSourceTree) {
  // The states are changed on a copy, so a change seen in the source tree can have come only
  // through the protocol.
  SettingsTree copy(Source());
  SettingsTreeProtocol asker(*destination_);
  copy.FindByPath("B")->item.SetState(State::Selected);
  // Neither call takes a completion, so there is nothing for Finish to wait on; Settle waits for
  // the source to have handled both instead.
  ASSERT_TRUE(asker.SendState(*copy.FindByPath("B")));
  ASSERT_TRUE(asker.RequestCheckItem(*copy.FindByPath("A")));
  Settle();
  EXPECT_EQ(Source().FindByPath("B")->item.GetState(), State::Selected);
  // Checking A reaches down through A2 to A2x. The disabled A1 beside them is passed over.
  for (const char* path : {"A", "A\\A2", "A\\A2\\A2x"})
    EXPECT_EQ(Source().FindByPath(path)->item.GetState(), State::Selected) << path;
  EXPECT_EQ(Source().FindByPath("A\\A1")->item.GetState(), State::Unselected);
}

TEST_F(SettingsTreeProtocolTest, ReconciliationSendsTheSelectedItemsOfEveryBuiltTree) {
  SettingsTreeProtocol asker(*destination_);
  NetworkCommand completion(done_);
  // With nothing selected the exchange still completes, with a count of 0, so the caller is not
  // left waiting.
  ASSERT_TRUE(Finish(asker.RequestReconciliation(&completion)));
  EXPECT_EQ(asker.GetCount(), 0u);
  EXPECT_TRUE(PathsOf(Destination()).empty());

  Source().FindByPath("A\\A2\\A2x")->item.SetState(State::Selected);
  // Inserting an item marks a tree as built, so the application tree takes part although no
  // detection ran for it.
  Source(SettingsTreeManager::kApplication)
      .InsertAtPath(SettingsObject("Word"), "")
      .item.SetState(State::Selected);
  Destination().InsertAtPath(SettingsObject("A"), "");
  ASSERT_TRUE(Finish(asker.RequestReconciliation(&completion)));
  // A, A2, A2x and Word make 4. Only A2x was selected by hand in the system tree; its ancestors
  // come along as the path to it, while A1 and B are left out.
  EXPECT_EQ(asker.GetCount(), 4u);
  EXPECT_EQ(PathsOf(Destination()), (std::vector<std::string>{"A", "A\\A2", "A\\A2\\A2x"}));
  EXPECT_EQ(PathsOf(Destination(SettingsTreeManager::kApplication)),
            std::vector<std::string>{"Word"});
}

TEST_F(SettingsTreeProtocolTest, VerificationMarksTheTreeBuilt) {
  SettingsTreeProtocol asker(*destination_);
  NetworkCommand completion(done_);
  // No item has been inserted on this side, so the built mark seen afterwards can come only from
  // the verification.
  ASSERT_FALSE(Destination(SettingsTreeManager::kSystem).IsBuilt());
  ASSERT_TRUE(Finish(asker.RequestVerification(&completion, Destination())));
  EXPECT_EQ(asker.GetCount(), 1u);
  EXPECT_TRUE(Destination().IsBuilt());
}

TEST_F(SettingsTreeProtocolTest, RequestsTheSourceCannotAnswerDrawAnErrorReply) {
  // A request names its node by tree kind and path, so a node of a separate tree can stand for one
  // that the source does not have.
  SettingsTree elsewhere("System", SettingsTreeManager::kSystem);
  Node& missing = elsewhere.InsertAtPath(SettingsObject("Missing"), "");
  // The source does have an "A", so kind 7 is the one thing wrong with this request.
  SettingsTree unknown_kind("Other", 7);
  Node& of_unknown_kind = unknown_kind.InsertAtPath(SettingsObject("A"), "");
  Node& a = *Source().FindByPath("A");
  struct Case {
    const char* what;
    Block request;
  } cases[] = {
      {"items of a missing node", Block(Block::kItemsRequest, &missing, 0)},
      {"the state of a missing node", Block(Block::kSetStateRequest, &missing, 0)},
      {"a state outside 0 to 3", Block(Block::kSetStateRequest, &a, 4)},
      {"a check of a disabled item",
       Block(Block::kCheckItemRequest, Source().FindByPath("A\\A1"), 1)},
      {"an unknown tree kind", Block(Block::kItemsRequest, &of_unknown_kind, 0)},
      {"an unknown code", Block(9, &a, 0)},
  };
  // Each case gets its own protocol object, because the error reply leaves the status cancelled
  // and finished.
  for (auto& c : cases) {
    SettingsTreeProtocol asker(*destination_);
    NetworkCommand completion(done_);
    // A refused request must still signal its completion; otherwise the asker would wait until the
    // time runs out.
    ASSERT_TRUE(Finish(asker.SendRequest(&completion, c.request))) << c.what;
    EXPECT_TRUE(asker.GetStatus()->IsCancelled()) << c.what;
    EXPECT_TRUE(asker.GetStatus()->IsFinished()) << c.what;
    // A refusal must come before any change, so both items that the requests aim at keep their
    // state.
    EXPECT_EQ(a.item.GetState(), State::Unselected) << c.what;
    EXPECT_EQ(Source().FindByPath("A\\A1")->item.GetState(), State::Unselected) << c.what;
  }
}

// An item reply whose texts reach outside the block, in the three ways a peer can make one.
std::vector<std::uint8_t> BrokenItemReply(const Node& node, const CallbackAddress& to, int how) {
  Block reply(Block::kItemReply, 1, &node);
  reply.SetReplyAddress(to);
  // The block is built correctly first and then damaged in this copy, so each variant differs from
  // a valid reply in one respect.
  std::vector<std::uint8_t> bytes(reply.GetBuffer(), reply.GetBuffer() + reply.GetSize());
  switch (how) {
    case 0:  // the detected file's offset past the end
      // 0xF0 is 240. A's reply has 66 bytes plus 67 characters of text, 133 in all, so this offset
      // lies past the end.
      bytes[Block::kPayload + 22] = 0xF0;
      break;
    case 1:  // no terminator before the end
      // With every zero byte among the texts replaced, the last text would run on beyond the
      // block.
      for (std::size_t i = Block::kReplyTextsOffset; i < bytes.size(); ++i)
        bytes[i] = bytes[i] ? bytes[i] : 'x';
      break;
    default:  // a block cut short of its texts
      bytes.resize(Block::kReplyTextsOffset);
      // The size kept in the block is made to agree with the shortened bytes, so the block is
      // refused for its missing texts and not for a wrong length.
      bytes[8] = static_cast<std::uint8_t>(bytes.size());
      break;
  }
  return bytes;
}

TEST_F(SettingsTreeProtocolTest, RepliesReachingOutsideTheirBlockAreRefused) {
  const Node& a = *Source().FindByPath("A");
  for (int how = 0; how < 3; ++how) {
    const std::vector<std::uint8_t> bytes = BrokenItemReply(a, CallbackAddress(), how);
    // Starting from kAccepted, the check can read kMalformed only if the factory set it.
    BlockCheck check = BlockCheck::kAccepted;
    SettingsTreeProtocol registers(*destination_);
    EXPECT_FALSE(CommandBlockFactory::Instance().CreateFromBytes(
        bytes.data(), static_cast<std::int32_t>(bytes.size()), &check))
        << how;
    EXPECT_EQ(check, BlockCheck::kMalformed) << how;
  }

  // Over the connection the asker's exchange ends with an error and nothing is inserted.
  SettingsTreeProtocol asker(*destination_);
  NetworkCommand completion(done_);
  // Subscribing without sending a request leaves the injected block as the one reply that can end
  // this exchange.
  ASSERT_TRUE(asker.Subscribe(&completion));
  asking().Inject(BrokenItemReply(a, asker.GetReplyAddress(), 1));
  // Nothing was sent here; true makes Finish go straight to waiting for the completion.
  ASSERT_TRUE(Finish(true));
  EXPECT_TRUE(asker.GetStatus()->IsCancelled());
  EXPECT_NE(asker.GetStatus()->GetErrorCode(), 0u);
  EXPECT_TRUE(PathsOf(Destination()).empty());
}

TEST_F(SettingsTreeProtocolTest, BlocksDescribeThemselvesInOneLine) {
  Node& a2 = *Source().FindByPath("A\\A2");
  SettingsTree applications("Application", SettingsTreeManager::kApplication);
  Node& word = applications.InsertAtPath(SettingsObject("Word"), "");
  struct Case {
    // A request is 42 bytes plus its path: "A\\A2" and "Word" have four characters each, which
    // gives 46, and the root's empty path leaves 42. The item reply adds 4 for the path and 5 for
    // "Store" to 66. Requests are logged at level 0, replies at level 1.
    Block block;
    std::string line;
    int level;
    std::int32_t size;
  } cases[] = {
      {Block(Block::kCheckItemRequest, &a2, 1), "p check item request = 0, \"A\\A2\"", 0, 46},
      {Block(Block::kItemsRequest, &word, 0), "p item request = 1, \"Word\"", 0, 46},
      {Block(Block::kTotalRequest, &a2, 0), "p total request = 0, \"A\\A2\"", 0, 46},
      {Block(Block::kReconciliationRequest, nullptr, 0), "p reconciliation request", 0, 42},
      {Block(Block::kSetStateRequest, &a2, 0), "p ", 0, 46},
      {Block(Block::kVerificationRequest, &applications.GetRoot(), 1), "p verification request", 0,
       42},
      {Block(Block::kItemReply, 6, &a2), "p item reply = 0, A\\A2", 1, 66 + 4 + 5},
      {Block(Block::kTotalReply, 6, nullptr), "p total items reply = 6", 1, 60},
      {Block::MakeShortReply(Block::kVerifiedReply, 1, 1), "p ", 1, 60},
      {Block::MakeErrorReply(), "p ", 1, 60},
  };
  for (const auto& c : cases) {
    RecordingLog log;
    c.block.Dump(&log, "p ");
    // Exactly one entry is expected per block. The kinds without a description of their own still
    // log the bare prefix.
    EXPECT_EQ(log.entries(), (std::vector<std::pair<std::string, int>>{{c.line, c.level}}));
    EXPECT_EQ(c.block.GetSize(), c.size) << c.line;
    EXPECT_TRUE(c.block.IsValid()) << c.line;
  }
}

}  // namespace
