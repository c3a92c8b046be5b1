// The executor's shortcut maps on a sample machine: the local map is scanned once, and an
// executor connected to a peer fetches the peer's map, which the peer's current executor serves.
#include <gtest/gtest.h>

#include <string>

#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/network/testing/loopback_connection.h"
#include "engine/settings/remote_shortcut_map.h"
#include "engine/settings/shortcut_map_protocol.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "servers/testing/server_machine_test.h"
#include "shared/files/shortcut_file.h"
#include "shared/paths/file_path.h"

namespace {

constexpr char kShortcut[] = "C:\\Documents and Settings\\User\\Desktop\\Notes.lnk";
constexpr char kProgram[] = "C:\\WINDOWS\\notepad.exe";

// The end of the loopback pair that CurrentConnection hands out. The test points it at one end and
// then the other, so a single process plays both machines in turn.
Connection* current_connection = nullptr;

Connection* CurrentConnection() {
  return current_connection;
}

// Reports a connection whatever its real state, so that asking for the peer's map takes the remote
// path without a full session being set up.
class ConnectedExecutor : public ExecutorThread {
 public:
  ConnectedExecutor() : ExecutorThread(1001) {}
  bool IsConnected() const override { return true; }
};

class ExecutorShortcutMapsTest : public server_testing::ServerMachineTest {
 protected:
  ExecutorShortcutMapsTest() : ServerMachineTest("executor_shortcuts_", "KYVShortcutMap.dll") {}
  void SetUp() override {
    ServerMachineTest::SetUp();
    // Both servers must be registered before the shortcut is written and before any map is
    // scanned. ServerMachineTest::SetUp comes first because it makes the machine they are
    // registered on.
    RegisterServer("TalvoraStatusImpl.dll");
    RegisterServer("VrnlShell.dll");
    FilePath(kProgram).GetParent().CreateDirectory();
    // An empty file is enough: the shortcut needs a target that exists, and nothing runs it.
    win::HANDLE program = win::CreateFile(kProgram, win::GENERIC_WRITE, 0, nullptr,
                                          win::CREATE_ALWAYS, win::FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(program, win::INVALID_HANDLE_VALUE);
    win::CloseHandle(program);
    FilePath(kShortcut).GetParent().CreateDirectory();
    ShortcutFile shortcut(FilePath(kShortcut), false);
    ASSERT_TRUE(shortcut.Open());
    ASSERT_TRUE(shortcut.SetTargetPath(kProgram));
    ASSERT_TRUE(shortcut.Save());
    // The manager gets the address of a member of this fixture, so TearDown has to clear it before
    // the fixture is destroyed.
    ExecutorThreadManager::GetInstance().SetExecutorThread(&executor_);
  }
  void TearDown() override {
    ExecutorThreadManager::GetInstance().ClearExecutorThread();
    ServerMachineTest::TearDown();
  }

  ConnectedExecutor executor_;
};

TEST_F(ExecutorShortcutMapsTest, TheLocalMapIsScannedOnce) {
  ExecutorScriptState& state = executor_.GetScriptState();
  StatusPtr status(new Status(0, 100));
  const ShortcutMapPtr local = state.GetLocalShortcutMap(status);
  ASSERT_TRUE(local);
  // The scan leaves its mark on the status it was given: the status can no longer be interrupted.
  EXPECT_TRUE(status->IsUninterruptable());
  ASSERT_TRUE(local->FindShortcutPath(FilePath(kShortcut)).IsValid());
  // Equal pointers show that the first map is handed back without a second scan. A null status is
  // accepted, and passing false picks the local map even though this executor says it is
  // connected.
  EXPECT_EQ(state.GetLocalShortcutMap(StatusPtr()), local);
  EXPECT_EQ(state.GetShortcutMap(StatusPtr(), false), local);
}

TEST_F(ExecutorShortcutMapsTest, AConnectedExecutorUsesThePeersMap) {
  LoopbackConnection::Pair pair = LoopbackConnection::CreatePair();
  SetExecutorConnectionSource(CurrentConnection);
  ShortcutMapProtocol server;
  // The protocol is advertised while the second end is current, which makes that end the serving
  // one. The switch to the first end afterwards lets the executor's request leave from the
  // opposite side.
  current_connection = pair.second.get();
  ASSERT_TRUE(server.Advertise());
  current_connection = pair.first.get();

  ExecutorScriptState& state = executor_.GetScriptState();
  const ShortcutMapPtr remote = state.GetShortcutMap(StatusPtr(), true);
  ASSERT_TRUE(dynamic_cast<RemoteShortcutMap*>(remote.get()));
  // The fetched map is kept as well: a second request gives the same object.
  EXPECT_EQ(state.GetShortcutMap(StatusPtr(), true), remote);
  const ShortcutMapPtr local = state.GetLocalShortcutMap(StatusPtr());
  EXPECT_NE(remote, local);
  // Both maps describe the same sample machine, so their counts must agree although the objects
  // differ.
  EXPECT_EQ(remote->NumMappings(true), local->NumMappings(true));
  ShortcutMap::Iterator found = remote->FindShortcutPath(FilePath(kShortcut));
  ASSERT_TRUE(found.IsValid());
  EXPECT_EQ(found.GetMapping().GetExecutablePath().GetString(), kProgram);

  // The protocol is cancelled while its connection still exists, then the ends go, and removing
  // the source keeps later code from being handed an end that is gone.
  server.Cancel();
  pair.first.reset();
  pair.second.reset();
  SetExecutorConnectionSource(nullptr);
}

}  // namespace
