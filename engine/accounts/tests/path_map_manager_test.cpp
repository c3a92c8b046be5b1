// The executor's path map manager, reconciliation over the path-map protocol, and the path
// commands of the scripts.
#include "engine/accounts/path_map_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/accounts/client_path_map.h"
#include "engine/accounts/path_commands.h"
#include "engine/accounts/path_map_protocol.h"
#include "engine/accounts/server_path_map.h"
#include "engine/accounts/tests/sample_path_machines.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/network/serial_command_block.h"
#include "engine/network/testing/loopback_connection.h"
#include "engine/storage/tests/file_test_support.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/mem_file.h"
#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/sync.h"
#include "platform/win/waitable.h"

namespace {

using path_map_testing::Store;
// The connection end that executor code sees as its own. The test points it at the second end to
// serve and at the first to ask; the fixture's pair owns both.
Connection* current_connection = nullptr;

Connection* CurrentConnection() {
  return current_connection;
}

// An executor whose connection to the other machine is up or down as the test says.
class TestExecutor : public ExecutorThread {
 public:
  // Sets exactly one of the two side flags. A test that needs an executor on neither side passes
  // false and then clears kSourceSide.
  TestExecutor(bool destination, bool connected)
      : ExecutorThread(ExecutorThread::NextNumber()), connected_(connected) {
    SetFlag(kDestinationSide, destination);
    SetFlag(kSourceSide, !destination);
  }
  bool IsConnected() const override { return connected_; }

 private:
  bool connected_;
};

// Answers block 3 with bytes that are no path map.
class GarbageProtocol : public SerialProtocol {
 public:
  std::int32_t GetBlockType() const override { return kPathMapBlock; }
  bool WriteObject(CommandBlock*, mfc::CArchive& archive, std::uint32_t&) override {
    // The tag is right, so the reader has to reject what follows it. The length is given because
    // the last of the seven bytes is zero.
    archive.Write("PthM\x01\x05\x00", 7);
    // Reports success, so the block is sent as a normal answer and the error has to be found by
    // the asking side.
    return true;
  }
  void ReadObject(CommandBlock*, mfc::CArchive&) override {}
  void OnError(CommandBlock*, std::uint32_t) override {}

 protected:
  const char* GetClassName() const override { return "GarbageProtocol"; }
};

// Puts both machines' ends into one process: protocols are served on the second end of the pair
// and asked for on the first.
class PathMapManagerTest : public ::testing::Test {
 protected:
  PathMapManagerTest() : pair_(LoopbackConnection::CreatePair()) {
    SetExecutorConnectionSource(CurrentConnection);
    // A manual-reset event that starts unsignalled; it stays signalled after a completion until
    // Ask resets it.
    done_ = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
  }
  ~PathMapManagerTest() override {
    // The connections go first, while the event that a completion signals still exists.
    pair_.first.reset();
    pair_.second.reset();
    SetExecutorConnectionSource(nullptr);
    // Tests register executors that live on their own stack, so the registration must not outlast
    // the test.
    ExecutorThreadManager::GetInstance().ClearExecutorThread();
    win::CloseHandle(done_);
  }
  void SetUp() override { machines_.Build(); }

  void Serve(SerialProtocol& protocol) {
    // The second end has to be current when the protocol advertises itself. The tests cancel the
    // served protocol before it goes out of scope.
    current_connection = pair_.second.get();
    ASSERT_TRUE(protocol.Advertise());
  }
  // Asks for the map into `target`; true when the exchange ended within ten seconds.
  bool Ask(PathMapProtocol& asker, const PathMapPtr& target) {
    current_connection = pair_.first.get();
    // The event may still be signalled from an earlier request in the same test, and the wait
    // below would then return at once.
    win::ResetEvent(done_);
    NetworkCommand completion(done_);
    if (!asker.RequestPathMap(&completion, target))
      return false;
    const bool done = win::WaitForSingleObject(done_, 10000) == win::WAIT_OBJECT_0;
    // Lets deliveries on this end finish before the caller looks at the status and the map.
    pair_.first->WaitUntilDelivered();
    return done;
  }

  path_map_testing::SamplePathMachines machines_;
  EngineResources resources_;
  LoopbackConnection::Pair pair_;
  win::HANDLE done_;
};

// The served answer depends on the executor registered at that moment. With the source executor
// registered the map arrives; with one that is on neither side the exchange still completes, but
// with an error status.
TEST_F(PathMapManagerTest, BlockThreeCarriesTheSourceMapOrItsRefusal) {
  TestExecutor source(false, true);
  ExecutorThreadManager::GetInstance().SetExecutorThread(&source);
  PathMapProtocol::PrepareSourceMap(source);
  const PathMapPtr source_map = source.GetPathMapManager().GetPathMap(StatusPtr(), false);
  // Makes sure there is something to carry, since two empty maps would also compare equal below.
  ASSERT_GT(source_map->GetCount(true), 4);

  PathMapProtocol server;
  Serve(server);
  PathMapProtocol asker;
  PathMapPtr received(new PathMap);
  ASSERT_TRUE(Ask(asker, received));
  EXPECT_EQ(asker.GetStatus()->GetErrorCode(), 0u);
  // Comparing the stored bytes covers the complete record at once instead of selected fields.
  EXPECT_EQ(Store(*received), Store(*source_map));

  TestExecutor neither(false, true);
  neither.SetFlag(ExecutorThread::kSourceSide, false);
  ExecutorThreadManager::GetInstance().SetExecutorThread(&neither);
  PathMapProtocol refused;
  PathMapPtr untouched(new PathMap);
  ASSERT_TRUE(Ask(refused, untouched));
  EXPECT_EQ(refused.GetStatus()->GetErrorCode(), PathMapProtocol::kWriteFailed);
  // A refusal must not leave a partly filled map behind, on its own level or in its chain.
  EXPECT_TRUE(untouched->IsEmpty(true));
  server.Cancel();
}

// Ask returns true because the exchange itself ends normally; the failure shows only in the
// asker's status. The one mapping added beforehand shows that a reply is not read straight into
// the target.
TEST_F(PathMapManagerTest, AMalformedReplyLeavesTheMapAsItWas) {
  GarbageProtocol server;
  Serve(server);
  PathMapProtocol asker;
  PathMapPtr target(new PathMap);
  PathMappingPtr kept(new PathMapping(PathMapping::kScript, 0));
  kept->SetSourcePath(FilePath("C:\\Kept"));
  target->Add(kept);
  ASSERT_TRUE(Ask(asker, target));
  EXPECT_EQ(asker.GetStatus()->GetErrorCode(), PathMapProtocol::kMalformedReply);
  EXPECT_EQ(target->GetCount(true), 1);
  server.Cancel();
}

// The source executor stays registered, so the served protocol answers as the source, while the
// destination's manager is called directly and sends the request itself.
TEST_F(PathMapManagerTest, TheConnectedDestinationFetchesTheSourceMapAndResolvesIt) {
  TestExecutor source(false, true);
  ExecutorThreadManager::GetInstance().SetExecutorThread(&source);
  // The source map has to be prepared before UseDestination, because it describes the machine that
  // is current while it is built.
  PathMapProtocol::PrepareSourceMap(source);
  PathMapProtocol server;
  Serve(server);

  machines_.UseDestination();
  TestExecutor destination(true, true);
  // From here on requests leave from the asking end; Serve had set the other one.
  current_connection = pair_.first.get();
  StatusPtr status(new Status(0, 100));
  const PathMapPtr map = destination.GetPathMapManager().GetPathMap(status, true);
  pair_.first->WaitUntilDelivered();
  ASSERT_TRUE(map);
  EXPECT_TRUE(destination.GetPathMapManager().IsReconciled());
  EXPECT_EQ(status->GetErrorCode(), 0u);
  ASSERT_TRUE(map->GetChained());
  // The source sends its mappings without destinations, so these paths show that the map was
  // resolved here after it arrived.
  EXPECT_EQ(map->Find(4).GetMapping()->GetDestinationPath().GetString(), "C:\\");
  EXPECT_EQ(map->Find(6).GetMapping()->GetDestinationPath().GetString(), "F:\\");
  EXPECT_EQ(map->Find(35).GetMapping()->GetDestinationPath().GetString(), "E:\\Programs");
  server.Cancel();
}

// The executor is not connected, so the map starts without a source record and the test adds its
// own mappings to see when they are resolved.
TEST_F(PathMapManagerTest, ReconciliationRunsOnceAndOnlyWhenAskedFor) {
  machines_.UseDestination();
  TestExecutor destination(true, false);
  PathMapManager& manager = destination.GetPathMapManager();
  const PathMapPtr map = manager.GetPathMap(StatusPtr(), false);
  ASSERT_TRUE(map);
  EXPECT_FALSE(manager.IsReconciled());
  // A source path without a destination: only reconciliation can fill it in.
  PathMappingPtr windows(new PathMapping(PathMapping::kFolder, 32));
  windows->SetSourcePath(FilePath("C:\\WINNT"));
  map->Add(windows);

  // The first call without reconciliation did not spoil the later one.
  EXPECT_EQ(manager.GetPathMap(StatusPtr(), true).get(), map.get());
  EXPECT_TRUE(manager.IsReconciled());
  EXPECT_EQ(windows->GetDestinationPath(), FilePath::GetWindowsDirectory());

  // Added after the one reconciliation, so asking again leaves it incomplete. Code that adds
  // mappings later has to supply their destinations itself.
  PathMappingPtr system(new PathMapping(PathMapping::kFolder, 33));
  system->SetSourcePath(FilePath("C:\\WINNT\\System32"));
  map->Add(system);
  manager.GetPathMap(StatusPtr(), true);
  EXPECT_FALSE(system->IsComplete());

  // During an undo capture the manager hands out a separate, empty source-type map, so nothing
  // recorded then ends up in the executor's own map.
  destination.SetFlag(ExecutorThread::kUndoCapture, true);
  const PathMapPtr temporary = manager.GetPathMap(StatusPtr(), true);
  ASSERT_TRUE(temporary);
  EXPECT_NE(temporary.get(), map.get());
  EXPECT_TRUE(temporary->IsEmpty(true));
  EXPECT_TRUE(dynamic_cast<ServerPathMap*>(temporary.get()));
}

// The manager counts as reconciled although nothing was fetched or resolved, so later calls do not
// try again either.
TEST_F(PathMapManagerTest, ADestinationReadingAFileAsksNothingAndResolvesNothing) {
  machines_.UseDestination();
  // Nobody serves block 3: a request would never be answered.
  current_connection = pair_.first.get();
  TestExecutor destination(true, false);
  destination.SetFlag(ExecutorThread::kReadableLocal, true);
  StatusPtr status(new Status(0, 100));
  const PathMapPtr map = destination.GetPathMapManager().GetPathMap(status, true);
  ASSERT_TRUE(map);
  EXPECT_TRUE(map->IsEmpty(true));
  EXPECT_TRUE(destination.GetPathMapManager().IsReconciled());
  EXPECT_EQ(status->GetErrorCode(), 0u);

  TestExecutor neither(false, false);
  neither.SetFlag(ExecutorThread::kSourceSide, false);
  // An executor on neither side gets a null map, which callers have to expect.
  EXPECT_FALSE(neither.GetPathMapManager().GetPathMap(StatusPtr(), true));
}

class PathCommandTest : public PathMapManagerTest {
 protected:
  // The separator is the one the script's path uses: with "/" a path written with slashes is
  // matched and comes back with slashes, with "" it is taken as it stands.
  std::string Mapped(TestExecutor& executor, const std::string& path, const std::string& sep) {
    GetMappedPathCommand command(&executor, path, sep);
    EXPECT_TRUE(command.Execute()) << path;
    return command.GetResult();
  }
};

TEST_F(PathCommandTest, MapPathThenGetMappedPathInOneScript) {
  machines_.UseDestination();
  TestExecutor executor(true, false);
  executor.GetScriptState().SetCurrentScript("C:\\Scripts\\a.script");

  // The command stores its pair in the executor's path map, where the separate
  // GetMappedPathCommand objects below find it.
  MappedPathCommand map_path(&executor, "C:\\Old App", "E:\\New App");
  ASSERT_TRUE(map_path.Execute());
  EXPECT_EQ(Mapped(executor, "C:\\Old App\\app.ini", ""), "E:\\New App\\app.ini");
  // The slashes are turned to match the mapping and turned back in the result, also in the part
  // after the mapped folder.
  EXPECT_EQ(Mapped(executor, "C:/Old App/data/x.dat", "/"), "E:/New App/data/x.dat");
  EXPECT_EQ(Mapped(executor, "Q:/nothing/here", "/"), "Q:/nothing/here");
  // Shares its first ten characters with "C:\Old App" but is another folder, so a mapping has to
  // match whole path components.
  EXPECT_EQ(Mapped(executor, "C:\\Old Apple", ""), "C:\\Old Apple");

  // Either path being empty makes the command fail.
  EXPECT_FALSE(MappedPathCommand(&executor, "", "E:\\x").Execute());
  EXPECT_FALSE(MappedPathCommand(&executor, "C:\\x", "").Execute());
  GetMappedPathCommand empty(&executor, "", "/");
  EXPECT_FALSE(empty.Execute());
  EXPECT_EQ(empty.GetResult(), "");
}

TEST_F(PathCommandTest, ApplicationPathsComeFromTheScriptsDetectResult) {
  machines_.UseDestination();
  TestExecutor executor(true, false);
  executor.GetScriptState().SetCurrentScript("C:\\Scripts\\editor.script");
  // Before anything is detected both commands succeed with an empty result, so a script cannot
  // tell this case by a failure.
  for (bool source : {true, false}) {
    ApplicationPathCommand command(&executor, source);
    EXPECT_TRUE(command.Execute());
    EXPECT_EQ(command.GetResult(), "") << source;
  }

  const PathMapPtr map = executor.GetPathMapManager().GetPathMap(StatusPtr(), true);
  PathMappingPtr detected(new PathMapping(PathMapping::kScript, 0));
  detected->SetSourcePath(FilePath("C:\\Program Files\\Editor"));
  detected->SetDestinationPath(FilePath("E:\\Programs\\Editor"));
  // The mapping is found by its script path and its name together, so both have to match the
  // running script and "APPLICATIONPATH".
  detected->SetScriptPath(FilePath("C:\\Scripts\\editor.script"));
  detected->SetName("APPLICATIONPATH");
  map->Add(detected);
  map->SetScriptContext(FilePath("C:\\Scripts\\editor.script"));
  // The flag chooses the side: true gives the path on the source machine, false the one on the
  // destination.
  ApplicationPathCommand old_path(&executor, true);
  ApplicationPathCommand new_path(&executor, false);
  ASSERT_TRUE(old_path.Execute() && new_path.Execute());
  EXPECT_EQ(old_path.GetResult(), "C:\\Program Files\\Editor");
  EXPECT_EQ(new_path.GetResult(), "E:\\Programs\\Editor");
}

TEST_F(PathCommandTest, SystemAndWindowsPathsOnBothSides) {
  // Read before the switch to the destination, so it belongs to the machine that is current for
  // the first half of the test.
  const std::string own_system = FilePath::GetSystemDirectory().GetString();
  TestExecutor source(false, false);
  SystemPathCommand source_system(&source, true);
  ASSERT_TRUE(source_system.Execute());
  EXPECT_EQ(source_system.GetResult(), own_system);
  EXPECT_NE(own_system.back(), '\\');

  machines_.UseDestination();
  TestExecutor destination(true, false);
  // The map is reconciled here, before the mappings are added, so they keep only their source
  // paths. The answers for the destination side therefore come from the machine itself.
  const PathMapPtr map = destination.GetPathMapManager().GetPathMap(StatusPtr(), true);
  for (auto [id, folder] : {std::pair{33, "C:\\WINNT\\System32"}, std::pair{32, "C:\\WINNT"}}) {
    PathMappingPtr mapping(new PathMapping(PathMapping::kFolder, id));
    mapping->SetSourcePath(FilePath(folder));
    map->Add(mapping);
  }
  struct Case {
    bool system;
    bool source;
    // Holds its own copy because two of the expected paths are looked up at run time.
    std::string expected;
  } cases[] = {
      {true, true, "C:\\WINNT\\System32"},
      {true, false, FilePath::GetSystemDirectory().GetString()},
      {false, true, "C:\\WINNT"},
      {false, false, FilePath::GetWindowsDirectory().GetString()},
  };
  for (const auto& c : cases) {
    std::string result;
    if (c.system) {
      SystemPathCommand command(&destination, c.source);
      ASSERT_TRUE(command.Execute());
      result = command.GetResult();
    } else {
      WindowsPathCommand command(&destination, c.source);
      ASSERT_TRUE(command.Execute());
      result = command.GetResult();
    }
    EXPECT_EQ(result, c.expected) << c.system << c.source;
  }
}

}  // namespace
