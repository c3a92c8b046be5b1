// The shortcut map protocol over a loopback pair of connections: a remote map receives the
// serving engine's map with its child, empty maps and refusals, replies that break off in the
// middle of a mapping, and a connection that is gone.
#include "engine/settings/shortcut_map_protocol.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/network/serial_command_block.h"
#include "engine/network/testing/loopback_connection.h"
#include "engine/settings/remote_shortcut_map.h"
#include "engine/settings/tests/shortcut_map_test_support.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/mem_file.h"
#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/sync.h"
#include "platform/win/waitable.h"

namespace shortcut_client_testing {
namespace {

Connection* current_connection = nullptr;

Connection* CurrentConnection() {
  return current_connection;
}

// The serving side answers with the local map of the current executor.
class ShortcutMapProtocolTest : public ShortcutMapMachineTest {
 protected:
  void SetUp() override {
    ShortcutMapMachineTest::SetUp();
    pair_ = LoopbackConnection::CreatePair();
    SetExecutorConnectionSource(CurrentConnection);
    ExecutorThreadManager::GetInstance().SetExecutorThread(&executor_);
    server_ = std::make_unique<ShortcutMapProtocol>();
    current_connection = pair_.second.get();
    ASSERT_TRUE(server_->Advertise());
    current_connection = pair_.first.get();
  }
  void TearDown() override {
    server_->Cancel();
    pair_.first.reset();
    pair_.second.reset();
    server_.reset();
    ExecutorThreadManager::GetInstance().ClearExecutorThread();
    SetExecutorConnectionSource(nullptr);
    ShortcutMapMachineTest::TearDown();
  }

  LoopbackConnection& asking() { return *pair_.first; }

  ShortcutMapPtr ServedMap() { return executor_.GetScriptState().GetLocalShortcutMap(StatusPtr()); }

  // A reply chunk carrying `bytes` whole, as a peer sends it to the asker's subscription.
  static std::vector<std::uint8_t> Reply(const CallbackAddress& to,
                                         const std::vector<unsigned char>& bytes) {
    const auto length = static_cast<std::uint32_t>(bytes.size());
    SerialCommandBlock chunk(kShortcutMapBlock, 8192, length, length, 0, 0, 0);
    std::copy(bytes.begin(), bytes.end(), chunk.GetChunk());
    chunk.SetReplyAddress(to);
    chunk.SetMoreFlag(false);
    return std::vector<std::uint8_t>(chunk.GetBuffer(), chunk.GetBuffer() + chunk.GetSize());
  }

  static std::vector<unsigned char> Stored(const ShortcutMapPtr& map) {
    mfc::CMemFile file;
    {
      mfc::CArchive archive(&file, mfc::CArchive::store);
      map->Serialize(archive);
    }
    const auto length = static_cast<std::size_t>(file.GetLength());
    win::BYTE* bytes = file.Detach();
    std::vector<unsigned char> result(bytes, bytes + length);
    std::free(bytes);
    return result;
  }

  // Asks with a protocol of its own for the peer's map into `map`, and waits for the answer.
  void Ask(ShortcutMapProtocol& protocol, const ShortcutMapPtr& map) {
    win::HANDLE done = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
    ASSERT_TRUE(protocol.Request(NetworkCommand(done), map));
    ASSERT_EQ(win::WaitForSingleObject(done, 10000), win::WAIT_OBJECT_0);
    win::CloseHandle(done);
    asking().WaitUntilDelivered();
  }

  LoopbackConnection::Pair pair_;
  std::unique_ptr<ShortcutMapProtocol> server_;
  ExecutorThread executor_{1001};
};

TEST_F(ShortcutMapProtocolTest, TheRemoteMapEqualsTheServingMap) {
  MakeSampleShortcuts();
  for (int request = 0; request < 2; ++request) {
    ShortcutMapPtr remote(new RemoteShortcutMap());
    ASSERT_TRUE(remote->InitializeDefaults(StatusPtr())) << request;
    EXPECT_EQ(ReadAll(remote, true), ReadAll(ServedMap(), true)) << request;
    EXPECT_EQ(remote->NumMappings(false), 1) << request;
    EXPECT_EQ(remote->NumMappings(true), 2) << request;
  }

  // A map that already holds mappings keeps them; what arrives is appended.
  ShortcutMapPtr filled = MakeMap({kCalc});
  ShortcutMapProtocol protocol;
  Ask(protocol, filled);
  std::vector<Fields> expected{kCalc};
  for (const Fields& served : ReadAll(ServedMap(), true))
    expected.push_back(served);
  EXPECT_EQ(ReadAll(filled, true), expected);
  EXPECT_EQ(protocol.GetStatus()->GetErrorCode(), 0u);
}

TEST_F(ShortcutMapProtocolTest, AnEmptyOrMissingMapAnswers) {
  ShortcutMapPtr remote(new RemoteShortcutMap());
  StatusPtr status(new Status(0, 100));
  ASSERT_TRUE(remote->InitializeDefaults(status));
  EXPECT_TRUE(remote->IsEmpty(true));
  EXPECT_EQ(status->GetErrorCode(), 0u);

  // No executor to serve: the refusal's code stays in the status, the result is still true.
  ExecutorThreadManager::GetInstance().ClearExecutorThread();
  status = StatusPtr(new Status(0, 100));
  ASSERT_TRUE(remote->InitializeDefaults(status));
  EXPECT_EQ(status->GetErrorCode(), win::ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_TRUE(remote->IsEmpty(true));
}

TEST_F(ShortcutMapProtocolTest, AReplyThatBreaksOffKeepsTheMappingsReadBefore) {
  std::vector<unsigned char> bytes = Stored(MakeMap({kEditor, kViewer}));
  bytes.resize(bytes.size() - 10);  // inside the second mapping
  ShortcutMapPtr map(new ShortcutMap(true));
  server_->Cancel();  // only the injected reply answers
  ShortcutMapProtocol asker;
  win::HANDLE done = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
  ASSERT_TRUE(asker.Request(NetworkCommand(done), map));
  asking().Inject(Reply(asker.GetReplyAddress(), bytes));
  ASSERT_EQ(win::WaitForSingleObject(done, 10000), win::WAIT_OBJECT_0);
  win::CloseHandle(done);
  asking().WaitUntilDelivered();
  EXPECT_EQ(asker.GetStatus()->GetErrorCode(), win::ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(asker.GetStatus()->IsFinished());
  EXPECT_EQ(ReadAll(map, true), std::vector<Fields>{kEditor});
}

TEST_F(ShortcutMapProtocolTest, WithoutAConnectionTheRemoteMapStaysEmpty) {
  pair_.second->Close();
  asking().WaitUntilDelivered();
  ShortcutMapPtr remote(new RemoteShortcutMap());
  EXPECT_FALSE(remote->InitializeDefaults(StatusPtr()));
  EXPECT_TRUE(remote->IsEmpty(true));
}

}  // namespace
}  // namespace shortcut_client_testing
