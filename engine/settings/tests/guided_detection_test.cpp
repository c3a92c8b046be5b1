// Where a guided migration can run, the listing of the installed applications it hands the
// outside database, and the guided-migration tree built from what the two outside servers answer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/accounts/path_map.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/accounts/path_mapping.h"
#include "engine/executor/executor_thread.h"
#include "engine/settings/detect_favrik_migration.h"
#include "engine/settings/favrik_migration_process.h"
#include "engine/settings/initialize_installed_application_iterator.h"
#include "engine/settings/installed_application.h"
#include "engine/settings/tests/guided_machine.h"
#include "engine/storage/database_access_client.h"
#include "engine/testing/live_machine_storage.h"
#include "engine/testing/peer_executor.h"
#include "platform/win/registry.h"
#include "shared/paths/file_path.h"

namespace {

constexpr char kEditor[] = "C:\\Program Files\\Edit\\edit.exe";
constexpr char kPaint[] = "C:\\Program Files\\Paint\\paint.exe";

// A memory storage whose reading state a test sets.
class TableStorage : public MemoryStorage {
 public:
  explicit TableStorage(bool reading) : reading_(reading) {}
  bool IsOpenForReading() override { return reading_; }

 private:
  bool reading_;
};

void SetClassesValue(const std::string& key, const std::string& text) {
  win::HKEY handle = nullptr;
  // The assertion macro returns from the function on failure, which is why this helper returns
  // void.
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr,
                                win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS, nullptr, &handle,
                                nullptr),
            win::ERROR_SUCCESS);
  // The empty name writes the key's default value. The size counts the terminating null, as a
  // REG_SZ value needs.
  win::RegSetValueEx(handle, "", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(text.c_str()),
                     static_cast<win::DWORD>(text.size() + 1));
  win::RegCloseKey(handle);
}

// Each test starts with two listed applications: the editor with two settings paths and the
// painter with none, which places the painter below "Other Applications".
class GuidedDetectionTest : public GuidedMachineTest {
 protected:
  void SetUp() override {
    GuidedMachineTest::SetUp();
    WriteApplications({std::string(kEditor) + "|Edit|Editors\\Edit;Office\\Edit",
                       std::string(kPaint) + "|Paint|"});
  }

  std::string ListingCalls(PeerExecutor& executor) {
    InstalledApplicationIterator applications;
    InitializeInstalledApplicationIterator listing(executor, applications);
    listing.Initialize();
    EXPECT_TRUE(listing.Execute());
    listing.Finish();
    const std::string calls = Calls();
    // The record is removed after reading, so each call returns only what its own listing handed
    // over.
    std::filesystem::remove(options_testing::HostOf("C:\\Guided\\calls.txt"));
    return calls;
  }
};

// The cases show the order of the rule. A connection is enough by itself. Without one, a storage
// that enumerates both files and registry must be reading, and one that reads must enumerate both.
// A storage that does neither passes when it isn't the live machine, and on the live machine only
// with capabilities 1 and 3.
TEST_F(GuidedDetectionTest, CanRunFollowsTheConnectionAndTheStoragesCapabilities) {
  struct Case {
    const char* what;
    bool connected;
    bool files;
    bool registry;
    bool reading;
    bool live;
    bool capabilities;  // 1 and 3
    bool expected;
  } cases[] = {
      {"connected", true, false, false, false, true, false, true},
      {"enumerating and reading", false, true, true, true, true, false, true},
      {"enumerating, not reading", false, true, true, false, true, true, false},
      {"reading, one enumeration", false, false, true, true, false, false, false},
      {"neither, a file", false, false, false, false, false, false, true},
      {"neither, one enumeration, a file", false, true, false, false, false, false, true},
      {"neither, the live machine", false, false, false, false, true, false, false},
      {"neither, the live machine with 1 and 3", false, false, false, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto storage = std::make_unique<TableStorage>(c.reading);
    MemoryStorage::Capabilities capabilities;
    capabilities.enumerate_files = c.files;
    capabilities.enumerate_registry = c.registry;
    capabilities.live_machine = c.live;
    // The two capabilities are set together, so the cases don't tell what one of them alone would
    // give.
    capabilities.capability1 = capabilities.capability3 = c.capabilities;
    // The capabilities are set before the storage is moved into the executor, as the local pointer
    // is empty afterwards.
    storage->SetCapabilities(capabilities);
    PeerExecutor executor(false, c.connected, std::move(storage));
    EXPECT_EQ(FavrikMigrationProcess::CanRun(executor), c.expected);
  }
}

TEST_F(GuidedDetectionTest, TheDatabaseGetsTheMapsAndOnALiveDestinationTheClient) {
  ASSERT_TRUE(options_testing::RegisterServer("Z:" VRNL_BINARY_DIR
                                              "/tests/Components/VrnlDatabaseAccess.dll"));
  // The client is made after its server is registered, and the check that follows makes sure it
  // has an interface; without one, "database=no" below would prove nothing.
  DatabaseAccessClient client;
  ASSERT_TRUE(client.HasInterface());

  PeerExecutor source(false, false, std::make_unique<LiveMachineStorage>(&client));
  EXPECT_EQ(ListingCalls(source), "initialize maps=1 database=no\r\n");
  // Only the first argument differs from the source above, so being the destination is what hands
  // the database client over.
  PeerExecutor destination(true, false, std::make_unique<LiveMachineStorage>(&client));
  EXPECT_EQ(ListingCalls(destination), "initialize maps=1 database=yes\r\n");
  // A multi-user migration whose profiles have no prepared map hands over its own map alone.
  PeerExecutor multi_user(false, false, std::make_unique<MemoryStorage>());
  multi_user.SetMultiUser(true);
  EXPECT_EQ(ListingCalls(multi_user), "initialize maps=1 database=no\r\n");
  FavrikAccountProfileTreeEvaluator walk(multi_user);
  // Without a prepared map a profile adds no steps, and evaluating it succeeds even with an empty
  // status and a default iterator.
  EXPECT_EQ(walk.CountOwnSteps(), 0);
  EXPECT_TRUE(walk.EvaluateProfile(StatusPtr(), AccountProfileMap::Iterator()));
}

TEST_F(GuidedDetectionTest, EachApplicationGetsTwoItemsBelowEachOfItsPaths) {
  // These values form a chain: the extension names its class, the class has an open command, and
  // the quoted program in that command is the editor. This is what puts ".txt" below the editor's
  // documents.
  SetClassesValue(".txt", "txtfile");
  SetClassesValue("txtfile", "Text Document");
  SetClassesValue("txtfile\\shell\\open\\command", std::string("\"") + kEditor + "\" \"%1\"");
  PeerExecutor executor(false, false, std::make_unique<MemoryStorage>());
  const StatusPtr status = DetectGuidedTree(executor);
  EXPECT_FALSE(status->HasError());
  // The range counts applications and not settings paths: the editor has two paths but is one
  // step.
  EXPECT_EQ(status->GetMaxRange(), 2);

  SettingsTree& tree = *executor.GetSettingsTreeManager().GetCurrentTree(2);
  EXPECT_TRUE(tree.IsBuilt());
  struct Item {
    const char* path;
    const char* store;
    const char* apply;
    const char* detected;
  } items[] = {
      {"Editors\\Edit\\Application", "SApplication", "AApplication", kEditor},
      {"Editors\\Edit\\Settings", "SSettings", "ASettings", kEditor},
      {"Office\\Edit\\Application", "SApplication", "AApplication", kEditor},
      {"Office\\Edit\\Settings", "SSettings", "ASettings", kEditor},
      {"Other Applications\\paint\\Application", "SApplication", "AApplication", kPaint},
      {"Other Applications\\paint\\Settings", "SSettings", "ASettings", kPaint},
  };
  // The editor's two paths and the painter's single one, with two items each, make the six rows.
  // The parent node must carry the detected file as well.
  for (const Item& item : items) {
    SCOPED_TRACE(item.path);
    SettingsTree::Node* node = tree.FindByPath(item.path);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->item.GetStoreFunction(), item.store);
    EXPECT_EQ(node->item.GetApplyFunction(), item.apply);
    EXPECT_EQ(node->item.GetValidateFunction(), "");
    EXPECT_EQ(node->item.GetDetectedFile(), item.detected);
    EXPECT_EQ(node->parent->item.GetDetectedFile(), item.detected);
  }
  const SettingsObject& editor = tree.FindByPath("Office\\Edit\\Application")->item;
  // The script is held as a bare file name, while the compiled script has its full path in the
  // scripts folder.
  EXPECT_EQ(editor.GetScriptPath(), "Edit.script");
  EXPECT_EQ(editor.GetCompiledScriptPath(), "C:\\Guided Scripts\\Edit.KYVSYM");
  // The editor opens text documents; the painter nothing.
  for (const char* path : {"Editors\\Edit", "Office\\Edit"})
    EXPECT_NE(tree.FindByPath(std::string(path) + "\\Documents on all local drives\\.txt"),
              nullptr);
  EXPECT_EQ(tree.FindByPath("Other Applications\\paint\\Documents on all local drives"), nullptr);

  PathMapPtr map = executor.GetPathMapManager().GetPathMap(StatusPtr(), false);
  for (const auto& [script, folder] : {std::pair{"Edit.script", "C:\\Program Files\\Edit"},
                                       std::pair{"Paint.script", "C:\\Program Files\\Paint"}}) {
    // The mapping is looked up by script, and its source is the folder of the detected program:
    // "C:\Program Files\Edit\edit.exe" gives "C:\Program Files\Edit".
    PathMap::Iterator mapping =
        map->FindMapping(FilePath(script), "APPLICATIONPATH", FilePath(), PathMapping::kScript);
    ASSERT_TRUE(mapping.IsValid()) << script;
    EXPECT_EQ(mapping.GetMapping()->GetSourcePath().GetString(), folder);
  }
}

// DetectGuidedTree expects Initialize and Execute to succeed here too, so the failure shows only
// in the status, which still finishes. The cast is needed because E_POINTER is signed and the
// error code is not.
TEST_F(GuidedDetectionTest, WithoutTheScriptServerTheDetectionEndsWithItsError) {
  UnregisterDouble("VrnlGuidedMigrationServer.dll");
  PeerExecutor executor(false, false, std::make_unique<MemoryStorage>());
  const StatusPtr status = DetectGuidedTree(executor);
  EXPECT_EQ(status->GetErrorCode(), static_cast<win::DWORD>(win::E_POINTER));
}

}  // namespace
