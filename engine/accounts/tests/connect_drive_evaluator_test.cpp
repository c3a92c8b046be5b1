/*
 * Checks the pass that connects the network drives of a path map on the destination machine and
 * marks their mappings as connected. The fixture publishes a local folder as a share and takes the
 * path map from the executor, which is also what the evaluator is given. The tests then compare
 * three things: the real drive type of each letter, the mark on the mapping, and the number of
 * steps still to do.
 */
#include "engine/accounts/connect_drive_account_profile_tree_evaluator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/accounts/path_map_manager.h"
#include "engine/accounts/path_mapping.h"
#include "engine/storage/tests/undo_machine_test.h"
#include "platform/win/registry_values.h"
#include "platform/win/volumes.h"
#include "platform/win/wnet.h"
#include "shared/files/volume_access.h"

namespace {

constexpr char kShare[] = "\\\\WINPC\\Data";

class ConnectDriveEvaluatorTest : public undo_testing::UndoMachineTest {
 protected:
  void SetUp() override {
    UndoMachineTest::SetUp();
    std::filesystem::create_directories(options_testing::HostOf("C:\\") / "Data");
    // The literal ends in an explicit null and the language adds a second, and sizeof counts both:
    // 12 characters plus 2 nulls make 14 bytes. REG_MULTI_SZ data needs that double terminator.
    const char data[] = "Path=C:\\Data\0";
    registry_testing::SetValue(
        "HKLM\\SYSTEM\\CurrentControlSet\\Services\\LanmanServer\\Shares",
        RegistryValue(win::REG_MULTI_SZ, reinterpret_cast<const win::BYTE*>(data), sizeof(data),
                      "Data"));
    executor_.SetFlag(ExecutorThread::kSourceSide, false);
    executor_.SetFlag(ExecutorThread::kDestinationSide, true);
    map_ = executor_.GetPathMapManager().GetPathMap(StatusPtr(), true);
    ASSERT_TRUE(map_);
  }

  // A drive of the source machine that lands on `destination`.
  PathMappingPtr AddDrive(const std::string& source,
                          const std::string& destination,
                          std::int32_t volume_type,
                          bool connected = false) {
    PathMappingPtr mapping(new PathMapping(PathMapping::kDrive, 0));
    mapping->SetSourcePath(FilePath(source));
    mapping->SetSourceVolumeType(volume_type);
    mapping->SetNetworkPath(UNCPath(kShare));
    mapping->SetConnected(connected);
    // The destination is set on the mapping the map returns, and that one is handed back, so the
    // tests observe the entry the evaluator works on.
    PathMap::Iterator added = map_->Add(mapping);
    EXPECT_TRUE(added.IsValid());
    added.GetMapping()->SetDestinationPath(FilePath(destination));
    return added.GetMapping();
  }

  static bool IsRemote(const char* root) { return win::GetDriveType(root) == win::DRIVE_REMOTE; }

  PathMapPtr map_;
};

TEST_F(ConnectDriveEvaluatorTest, OnlyRemoteDrivesStillToConnectAreCountedConnectedAndMarked) {
  // Drive numbers count from A as 1, so 16 is P.
  ASSERT_TRUE(VolumeAccess(16).Connect(kShare, nullptr, false));  // P:, the user's own
  const PathMappingPtr to_connect = AddDrive("H:\\", "Q:\\", PathMapping::kRemoteVolume);
  const PathMappingPtr ready = AddDrive("I:\\", "P:\\", PathMapping::kRemoteVolume);
  const PathMappingPtr done = AddDrive("J:\\", "R:\\", PathMapping::kRemoteVolume, true);
  const PathMappingPtr fixed = AddDrive("K:\\", "S:\\", PathMapping::kFixedVolume);

  ConnectDriveAccountProfileTreeEvaluator evaluator(executor_);
  // Q: has to be connected and P: still lacks its mark, which makes two. R: is already marked and
  // S: is a fixed volume, so neither counts.
  ASSERT_EQ(evaluator.CountSteps(), 2);
  const StatusPtr status(new Status(0, evaluator.CountSteps()));
  ASSERT_NO_FATAL_FAILURE(StartRecording());
  ASSERT_TRUE(evaluator.Evaluate(status));
  EXPECT_EQ(status->GetPosition(), 2);
  EXPECT_TRUE(IsRemote("Q:\\"));
  // R: was never really connected. Its mark alone kept the evaluator away from it.
  EXPECT_FALSE(IsRemote("R:\\"));
  EXPECT_FALSE(IsRemote("S:\\"));
  EXPECT_TRUE(to_connect->IsConnected());
  // P: was already on the share; it only gained the mark, which is why the undo below leaves it
  // connected.
  EXPECT_TRUE(ready->IsConnected());
  EXPECT_FALSE(fixed->IsConnected());
  // The marks set by the first run use up the work, so a second evaluation would find nothing to
  // connect.
  EXPECT_EQ(evaluator.CountSteps(), 0);

  // The connection was recorded below its option, and undo takes back only it.
  UndoRecording();
  EXPECT_FALSE(IsRemote("Q:\\"));
  EXPECT_TRUE(IsRemote("P:\\"));
}

TEST_F(ConnectDriveEvaluatorTest, EachEvaluationProbesTheNetworkAfresh) {
  const PathMappingPtr first = AddDrive("H:\\", "Q:\\", PathMapping::kRemoteVolume);
  ASSERT_TRUE(win::SetNetworkReachable(false));
  ConnectDriveAccountProfileTreeEvaluator evaluator(executor_);
  ASSERT_TRUE(evaluator.Evaluate(StatusPtr()));
  // The mapping is marked even though the connection failed and Q: is not remote; the failure
  // shows up as a single line in the event log.
  EXPECT_TRUE(first->IsConnected());
  EXPECT_FALSE(IsRemote("Q:\\"));
  EXPECT_EQ(CountLines(events_, "Could not connect network volume"), 1);

  ASSERT_TRUE(win::SetNetworkReachable(true));
  // A second drive is needed because the first now carries the mark. The same evaluator object
  // connects it, so the earlier network failure was not carried over.
  AddDrive("I:\\", "R:\\", PathMapping::kRemoteVolume);
  ASSERT_TRUE(evaluator.Evaluate(StatusPtr()));
  EXPECT_TRUE(IsRemote("R:\\"));
}

}  // namespace
