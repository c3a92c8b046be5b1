// Routing of received blocks to advertisers and subscribers, and what a connection tells when
// it becomes ready and when it is lost.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/network/administrative_command_block.h"
#include "engine/network/callback_address.h"
#include "engine/network/connection.h"
#include "engine/network/serial_command_block.h"
#include "platform/win/tests/test_machine.h"
#include "shared/logs/log_manager.h"

namespace {

// A connection whose writes go nowhere: blocks are routed by handing them to it directly.
class RoutingConnection : public Connection {
 public:
  // Subscribe registers nothing on an unconnected connection, so the tests start from a connected
  // one.
  RoutingConnection() { SetConnected(true); }
  // Reports success, so a send never looks like a lost connection.
  bool WriteData(const std::uint8_t*, std::int32_t) override { return true; }
  std::int32_t GetMaximumBlockSize() const override { return 8192; }
};

class RecordingCallBack : public ICommandBlockCallBack {
 public:
  void OnReceiveCommandBlock(CommandBlock* block, Connection* connection) override {
    // Only tells notifications from other blocks, and marks those that came with a null
    // connection.
    std::string what = block->GetType() == kAdministrativeBlock ? "notification" : "block";
    received.push_back(what + (connection ? "" : " without connection"));
  }
  std::vector<std::string> received;
};

SerialCommandBlock Reply(const CallbackAddress& address, bool more) {
  // The more flag follows from the remaining length: 9000 bytes do not fit into a block of 8192, 1
  // byte does.
  SerialCommandBlock reply(address.GetBlockType(), 8192, more ? 9000 : 1, 9000, 0, 0, 0);
  reply.SetReplyAddress(address);
  return reply;
}

TEST(CallbackAddressTest, TheFirstSubscriberIdOfAProcessIsOne) {
  // The threadsafe style runs the statement in a freshly started process, where no other test has
  // allocated an id yet. The id comes back as the exit code.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(CallbackAddress::Allocate(kShortcutMapBlock).GetSubscriberId()),
              ::testing::ExitedWithCode(1), "");
}

TEST(ConnectionTest, AOneShotSubscriptionLastsUntilTheLastReply) {
  win::testing::TestMachine machine;
  LogManager::Initialize();
  // The test machine maps this path to its own folder, where the file is read back below.
  LogManager::GetInstance()->GetNetworkLog().SetPath("C:\\Logs\\network.log");
  RoutingConnection connection;
  RecordingCallBack callback;
  CallbackAddress address = connection.Subscribe(&callback, kShortcutMapBlock, false);
  ASSERT_TRUE(address.IsValid());
  EXPECT_NE(address.GetSubscriberId(), 0);

  // The first reply without the more flag is still delivered but ends the subscription, so the
  // fourth finds no one: three received, one logged.
  for (bool more : {true, true, false, false}) {
    SerialCommandBlock reply = Reply(address, more);
    connection.OnReceiveCommandBlock(&reply);
  }
  EXPECT_EQ(callback.received.size(), 3u);
  // The logs are closed before the file is read, so that all their text is in it.
  LogManager::GetInstance()->CloseLogs();
  LogManager::Terminate();
  std::ifstream file(machine.c() / "Logs" / "network.log", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), {}};
  EXPECT_NE(text.find("\r\n\t\t\t\tunrecognized command\r\n"), std::string::npos) << text;
}

TEST(ConnectionTest, RequestsReachTheAdvertiserOfTheirType) {
  RoutingConnection connection;
  RecordingCallBack advertiser, persistent;
  connection.Advertise(&advertiser, kImageListBlock);
  // The last argument makes the subscription persistent; the one-shot test passes false.
  CallbackAddress subscription = connection.Subscribe(&persistent, kShortcutMapBlock, true);

  SerialCommandBlock request(kImageListBlock, 0, 0);
  // No one advertises this type, so the request reaches neither callback.
  SerialCommandBlock unadvertised(kPathMapBlock, 0, 0);
  connection.OnReceiveCommandBlock(&request);
  connection.OnReceiveCommandBlock(&unadvertised);
  for (int i = 0; i < 3; ++i) {
    // Each is a last reply, which would end a one-shot subscription; the persistent one gets all
    // three.
    SerialCommandBlock reply = Reply(subscription, false);
    connection.OnReceiveCommandBlock(&reply);
  }
  EXPECT_EQ(advertiser.received.size(), 1u);
  EXPECT_EQ(persistent.received.size(), 3u);

  // Cancelling a subscription also drops an advertiser of its type on the connection.
  connection.Advertise(&advertiser, kShortcutMapBlock);
  connection.CancelCallback(subscription);
  SerialCommandBlock late(kShortcutMapBlock, 0, 0);
  connection.OnReceiveCommandBlock(&late);
  // Still the one request from before: the late one found no advertiser.
  EXPECT_EQ(advertiser.received.size(), 1u);
}

TEST(ConnectionTest, SubscribingWithoutAConnectionRegistersNothing) {
  RoutingConnection connection;
  connection.SetConnected(false);
  RecordingCallBack callback;
  EXPECT_EQ(connection.Subscribe(&callback, kShortcutMapBlock, false), CallbackAddress());
  // Closing succeeds, and the callback hears nothing because it was never registered.
  EXPECT_TRUE(connection.Close());
  EXPECT_TRUE(callback.received.empty());
}

TEST(ConnectionTest, ALostConnectionTellsEachCallbackOnceThenRunsItsCommands) {
  RoutingConnection connection;
  // `twice` is registered both as advertiser and as subscriber but must be told only once.
  RecordingCallBack twice, once;
  connection.Advertise(&twice, kImageListBlock);
  connection.Subscribe(&twice, kShortcutMapBlock, false);
  connection.Subscribe(&once, kShortcutMapBlock, false);

  std::vector<std::string> order;
  struct Recorder : ICallBack {
    Recorder(std::vector<std::string>& order, std::string name) : order(order), name(name) {}
    void CallBack(win::LONG_PTR argument) override {
      // The argument is recorded only as zero or not, which is enough to see that the commands
      // still get the connection while the callbacks above do not.
      order.push_back(name + (argument ? " with connection" : ""));
    }
    std::vector<std::string>& order;
    std::string name;
  } own(order, "own"), global(order, "global"), removed(order, "removed");
  NetworkCommand global_command(&global);
  NetworkCommand removed_command(&removed);
  AddGlobalDisconnectedCommand(global_command);
  connection.AddDisconnectedCommand(NetworkCommand(&own));
  connection.AddDisconnectedCommand(removed_command);
  connection.RemoveDisconnectedCommand(removed_command);

  connection.OnDisconnect(64);
  // The global commands outlast this connection, and this one refers to a local recorder, so it
  // has to go before the test ends.
  RemoveGlobalDisconnectedCommand(global_command);
  EXPECT_THAT(twice.received, ::testing::ElementsAre("notification without connection"));
  EXPECT_THAT(once.received, ::testing::ElementsAre("notification without connection"));
  // The connection's own commands run before the global ones, and the removed one not at all.
  EXPECT_THAT(order, ::testing::ElementsAre("own with connection", "global with connection"));
  EXPECT_EQ(connection.GetLastError(), 64u);
}

TEST(ConnectionTest, ConnectedCommandsRunWhenTheEngineIsReady) {
  RoutingConnection connection;
  int runs = 0;
  struct Counter : ICallBack {
    explicit Counter(int& runs) : runs(runs) {}
    void CallBack(win::LONG_PTR) override { ++runs; }
    int& runs;
  } counter(runs);
  connection.AddConnectedCommand(NetworkCommand(&counter));
  EXPECT_EQ(runs, 0);
  // Readiness runs the command at once, inside this call.
  connection.SetServerThreadReady(true);
  EXPECT_TRUE(connection.IsServerThreadReady());
  EXPECT_EQ(runs, 1);
  // Once the connection is lost, the executor thread's creation no longer runs the command, so the
  // count stays at 1.
  connection.SetConnected(false);
  connection.SetExecutorThreadCreated(true);
  EXPECT_EQ(runs, 1);
}

}  // namespace
