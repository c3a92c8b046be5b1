// Saving a source executor's selections into a template and loading it into a fresh executor on
// the same machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/accounts/account_profile_manager.h"
#include "engine/accounts/account_profile_protocol.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/files/document_type_list_protocol.h"
#include "engine/files/file_tree_manager.h"
#include "engine/kyvfile/kyv_file_properties.h"
#include "engine/kyvfile/local_storage_parameters.h"
#include "engine/kyvfile/quor_file_storage.h"
#include "engine/network/testing/protocol_pair.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/request/template_file.h"
#include "engine/request/template_objects.h"
#include "engine/request/templates/load_template_process.h"
#include "engine/request/templates/save_template_process.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/storage/file_catalog.h"
#include "engine/testing/engine_machine_test.h"
#include "engine/testing/memory_storage.h"
#include "engine/testing/peer_executor.h"
#include "platform/win/error.h"
#include "shared/files/default_file_names.h"
#include "shared/files/file_helpers.h"

namespace {

using namespace template_objects;

// Names the same file as Host, one as the engine sees it and the other as the host does; change
// both together.
constexpr char kTemplate[] = "C:\\Templates\\Selections.qmt";
const char* const kFiles[] = {"a.txt", "b.txt"};

// Tests go through real template files. MakeExecutor gives executors with the same trees and files
// but nothing selected, Save and Load run a whole process and hand back its status, and
// SaveSelections leaves the template that many tests start from. Because source and loading
// executors are separate objects, what appears in the second one came through the file.
class TemplateProcessTest : public engine_testing::EngineMachineTest {
 protected:
  // The account-profile server answers whether the machine has several profiles.
  void SetUp() override {
    EngineMachineTest::SetUp();
    ASSERT_TRUE(
        options_testing::RegisterServer("Z:" VRNL_COMPONENTS_DIR "/KYVAccountProfileNT.dll"));
  }

  // A source executor over a storage holding C:\Data\a.txt and b.txt, whose System tree holds
  // "Desktop" and "Fonts" and whose Application tree holds "Word", nothing selected.
  static std::unique_ptr<ExecutorThread> MakeExecutor() {
    auto executor = std::make_unique<ExecutorThread>(ExecutorThread::NextNumber());
    executor->SetFlag(ExecutorThread::kSourceSide, true);
    auto storage = std::make_unique<MemoryStorage>();
    EXPECT_TRUE(storage->Create());
    // The 1 must match the one passed to Find in IsFileSelected and SaveSelections, or the entries
    // are not found.
    for (const char* name : kFiles)
      storage->AddIndex(1, FilePath("C:\\Data"), FileKYV(name, KYV::kValue));
    executor->SetStorage(std::move(storage));
    // Makes the files start unselected, so that a file found selected after a load was selected by
    // the template.
    executor->GetFileCatalog()->SelectAll(false);
    SettingsTreeManager& trees = executor->GetSettingsTreeManager();
    // Inserting makes trees 0 and 1 count as built, which saving and merging both require. Tree 2
    // is left alone and so stays out of the template.
    for (const char* name : {"Desktop", "Fonts"})
      trees.GetCurrentTree(0)->InsertAtPath(SettingsObject(name), "");
    trees.GetCurrentTree(1)->InsertAtPath(SettingsObject("Word"), "");
    for (std::int32_t kind : {0, 1})
      trees.GetCurrentTree(kind)->SetAllSelected(false);
    return executor;
  }

  // The path must be one that MakeExecutor inserted, because the result of FindByPath is used
  // without a test.
  static void Select(ExecutorThread& executor, std::int32_t kind, const std::string& path) {
    SettingsTree& tree = *executor.GetSettingsTreeManager().GetCurrentTree(kind);
    tree.FindByPath(path)->item.SetState(SettingsObject::Selected);
    tree.UpdateStates();
  }

  static SettingsObject::State StateOf(ExecutorThread& executor,
                                       std::int32_t kind,
                                       const std::string& path) {
    return executor.GetSettingsTreeManager()
        .GetCurrentTree(kind)
        ->FindByPath(path)
        ->item.GetState();
  }

  // An entry that is not found also answers false, so a false result alone does not show that the
  // file is in the catalog.
  static bool IsFileSelected(ExecutorThread& executor, const std::string& name) {
    KYVConstIteratorPtr entry =
        executor.GetFileCatalog()->Find(FilePath("C:\\Data\\" + name), 1, false, false);
    return entry->IsValid() && (entry->Get().GetFlags() & KYV::kSelected) != 0;
  }

  static void AddFilter(ExecutorThread& executor, const std::string& match) {
    FileTreeFilterPtr filter(new FileTreeFilter);
    filter->SetMatch(match);
    executor.GetFileTreeManager().GetFilterList().AddUnique(filter);
  }

  // Returns the match texts in list order, so that a test can compare the whole list and notice a
  // filter too many.
  static std::vector<std::string> Filters(ExecutorThread& executor) {
    std::vector<std::string> matches;
    for (const FileTreeFilterPtr& filter :
         executor.GetFileTreeManager().GetFilterList().GetFilters())
      matches.push_back(filter->GetMatch());
    return matches;
  }

  // Follows the call order a process needs: Execute only after a successful Initialize, and Finish
  // in either case. The status is returned instead of the result, so that tests can look at error,
  // cancel and finish separately.
  static StatusPtr Save(ExecutorThread& executor, const std::string& path = kTemplate) {
    StatusPtr status(new Status(0, 100));
    SaveTemplateProcess save(&executor, path, status);
    if (save.Initialize())
      save.Execute();
    save.Finish();
    return status;
  }

  // The same sequence for loading. For a missing file Execute is skipped, and the status returned
  // is the one Initialize ended.
  static StatusPtr Load(ExecutorThread& executor, const std::string& path = kTemplate) {
    StatusPtr status(new Status(0, 100));
    LoadTemplateProcess load(&executor, path, status);
    if (load.Initialize())
      load.Execute();
    load.Finish();
    return status;
  }

  // Lets a test read, cut or spoil the bytes of the template with the standard streams, around the
  // engine's own file classes.
  std::filesystem::path Host() const { return dir_ / "drive_c" / "Templates" / "Selections.qmt"; }

  // A source with Desktop, Word, a.txt and the filter "*.doc" selected, saved.
  void SaveSelections() {
    // Lives only in this function, so nothing but the file carries the selections into a test.
    std::unique_ptr<ExecutorThread> source = MakeExecutor();
    Select(*source, 0, "Desktop");
    Select(*source, 1, "Word");
    source->GetFileCatalog()
        ->Find(FilePath("C:\\Data\\a.txt"), 1, false, false)
        ->GetChangeIterator()
        ->SetSelectedOfTree(true, {});
    AddFilter(*source, "*.doc");
    StatusPtr status = Save(*source);
    // A fatal assertion leaves only this helper; the calling test is marked failed but continues.
    ASSERT_FALSE(status->HasError()) << status->GetErrorCode();
    ASSERT_FALSE(status->IsCancelled());
    ASSERT_TRUE(status->IsFinished());
  }

  // What a load must leave alone: the selections of a fresh executor plus the filter "*.old".
  static void ExpectUntouched(ExecutorThread& executor) {
    // Desktop, Word and a.txt are what the template of SaveSelections selects, so one of them
    // selected here would reveal a load that merged part of it.
    EXPECT_EQ(StateOf(executor, 0, "Desktop"), SettingsObject::Unselected);
    EXPECT_EQ(StateOf(executor, 1, "Word"), SettingsObject::Unselected);
    EXPECT_FALSE(IsFileSelected(executor, "a.txt"));
    EXPECT_EQ(Filters(executor), std::vector<std::string>{"*.old"});
  }
};

TEST_F(TemplateProcessTest, LoadRestoresTheSelectionsOfTheSave) {
  SaveSelections();
  std::unique_ptr<ExecutorThread> fresh = MakeExecutor();
  // "Fonts" and "*.old" are held by the fresh executor alone. If loading merely added to the
  // selections, both would still be there afterwards.
  Select(*fresh, 0, "Fonts");
  AddFilter(*fresh, "*.old");
  ASSERT_FALSE(fresh->AreExclusionListsRead());
  StatusPtr status = Load(*fresh);
  EXPECT_FALSE(status->HasError()) << status->GetErrorCode();
  // The flag was false before the load, so it shows that the process read the exclusion lists
  // itself.
  EXPECT_TRUE(fresh->AreExclusionListsRead());
  EXPECT_FALSE(status->IsCancelled());
  EXPECT_TRUE(status->IsFinished());
  EXPECT_EQ(StateOf(*fresh, 0, "Desktop"), SettingsObject::Selected);
  // The template's selection replaces the one there was.
  EXPECT_EQ(StateOf(*fresh, 0, "Fonts"), SettingsObject::Unselected);
  EXPECT_EQ(StateOf(*fresh, 1, "Word"), SettingsObject::Selected);
  EXPECT_TRUE(IsFileSelected(*fresh, "a.txt"));
  EXPECT_FALSE(IsFileSelected(*fresh, "b.txt"));
  // Comparing the whole list proves two things: "*.doc" was added and "*.old" was cleared.
  EXPECT_EQ(Filters(*fresh), std::vector<std::string>{"*.doc"});
}

// An entry of 0 means that the object was not written; any other value is its offset in the file.
TEST_F(TemplateProcessTest, ASingleUserSourceSaveLeavesTheClientAndProfileEntriesEmpty) {
  SaveSelections();
  TemplateFile file(kTemplate, kAllObjects);
  ASSERT_TRUE(file.OpenForReading());
  for (int index :
       {kSystemTree, kApplicationTree, kFileCatalog, kDocumentTypes, kFilters, kOptions})
    EXPECT_NE(file.GetEntry(index), 0) << index;
  // The guided-migration tree was never built.
  for (int index : {kFavrikTree, kAccountProfileTree, kPathMap, kAccountProfileMap,
                    kApplicationOptions, kKYVFileProperties})
    EXPECT_EQ(file.GetEntry(index), 0) << index;
  // The header takes 128 bytes and the table ends at 256. With no application option map set, the
  // system tree is the first object written and so starts at 256.
  EXPECT_EQ(file.GetEntry(kSystemTree), 256);
}

TEST_F(TemplateProcessTest, TheSidesAndModesWriteTheProfileAndPathMapObjects) {
  struct Case {
    const char* name;
    bool client;
    bool multi_user;
    // Whether entries 4, 7 and 9 are written.
    bool tree;
    bool path_map;
    bool map;
  };
  // All four combinations of side and mode: the tree follows multi_user, the path map follows
  // client, and the profile map needs both.
  const Case cases[] = {
      {"single-user source", false, false, false, false, false},
      {"multi-user source", false, true, true, false, false},
      {"single-user client", true, false, false, true, false},
      {"multi-user client", true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ExecutorThread> executor = MakeExecutor();
    // MakeExecutor sets the source flag, so both flags are written here to leave exactly one of
    // them on.
    executor->SetFlag(ExecutorThread::kSourceSide, !c.client);
    executor->SetFlag(ExecutorThread::kDestinationSide, c.client);
    executor->SetMultiUser(c.multi_user);
    // Every round saves over the same file, so the entries read below belong to this case.
    StatusPtr status = Save(*executor);
    ASSERT_FALSE(status->HasError()) << status->GetErrorCode();
    TemplateFile file(kTemplate, kAllObjects);
    ASSERT_TRUE(file.OpenForReading());
    EXPECT_EQ(file.GetEntry(kAccountProfileTree) != 0, c.tree);
    EXPECT_EQ(file.GetEntry(kPathMap) != 0, c.path_map);
    EXPECT_EQ(file.GetEntry(kAccountProfileMap) != 0, c.map);
  }
}

TEST_F(TemplateProcessTest, AClientTakesTheProfileSelectionAndPasswordSettings) {
  // Turns the source made by MakeExecutor into a multi-user client, the one combination that
  // writes both the profile tree and the profile map.
  auto make_client = [] {
    std::unique_ptr<ExecutorThread> client = MakeExecutor();
    client->SetFlag(ExecutorThread::kSourceSide, false);
    client->SetFlag(ExecutorThread::kDestinationSide, true);
    client->SetMultiUser(true);
    return client;
  };
  std::unique_ptr<ExecutorThread> saving = make_client();
  AccountProfileManager& saved = saving->GetAccountProfileManager();
  // This machine's profiles, all selected.
  saved.GetAccountProfileTree(nullptr, true)->SetAllSelected(true);
  // A value set on the saving side alone; finding 12 after the load shows that
  // CopyPasswordSettings was reached.
  saved.GetAccountProfileMap(nullptr, false)->SetPasswordLength(12);
  ASSERT_FALSE(Save(*saving)->HasError());

  std::unique_ptr<ExecutorThread> loading = make_client();
  // Back to single-user, so that IsMultiUser can become true only through the template's selected
  // profiles.
  loading->SetMultiUser(false);
  AccountProfileManager& loaded = loading->GetAccountProfileManager();
  loaded.GetAccountProfileTree(nullptr, true)->SetAllSelected(false);
  // Checks the starting point: without it the last expectation could hold even if the load did
  // nothing.
  ASSERT_FALSE(loaded.GetAccountProfileTree(nullptr, false)->HasSelection());
  ASSERT_FALSE(Load(*loading)->HasError());
  EXPECT_TRUE(loading->IsMultiUser());
  EXPECT_EQ(loaded.GetAccountProfileMap(nullptr, false)->GetPasswordLength(), 12);
  EXPECT_TRUE(loaded.GetAccountProfileTree(nullptr, false)->HasSelection());
}

// A template with profiles selected, loaded on a destination connected to a source engine: the
// source's engine, which had none selected, is given the template's selection.
TEST_F(TemplateProcessTest, AConnectedClientGivesTheSourceTheTemplatesProfileSelection) {
  {
    // The saving executor is destroyed at the end of this block, before the serving one is made,
    // so only the template links them.
    auto saving = MakeExecutor();
    saving->SetFlag(ExecutorThread::kSourceSide, false);
    saving->SetFlag(ExecutorThread::kDestinationSide, true);
    saving->SetMultiUser(true);
    saving->GetAccountProfileManager().GetAccountProfileTree(nullptr, true)->SetAllSelected(true);
    ASSERT_FALSE(Save(*saving)->HasError());
  }
  ExecutorThread serving(ExecutorThread::NextNumber());
  serving.SetFlag(ExecutorThread::kSourceSide, true);
  const AccountProfileTreePtr source_tree =
      serving.GetAccountProfileManager().GetAccountProfileTree(nullptr, true);
  source_tree->SetAllSelected(false);
  ASSERT_FALSE(source_tree->HasSelection());
  // The manager is given the address of a local object, which is why ClearExecutorThread is called
  // before the test ends.
  ExecutorThreadManager::GetInstance().SetExecutorThread(&serving);
  ProtocolPair pair;
  // The source serves its profiles and, as a loading destination asks for them, its document
  // types.
  AccountProfileProtocol server;
  DocumentTypeListProtocol document_types;
  // Both protocols are advertised while the serving side is in use. UseAsking then switches over,
  // so that the load runs as the destination.
  pair.UseServing();
  ASSERT_TRUE(server.Advertise());
  ASSERT_TRUE(document_types.Advertise());
  pair.UseAsking();

  PeerExecutor loading(true, true, std::make_unique<MemoryStorage>());
  ASSERT_FALSE(Load(loading)->HasError());
  // The checks travel to the source as messages, so its tree may be examined only after they have
  // been delivered.
  pair.Serving().WaitUntilDelivered();
  EXPECT_TRUE(loading.IsMultiUser());
  EXPECT_TRUE(source_tree->HasSelection());
  server.Cancel();
  document_types.Cancel();
  ExecutorThreadManager::GetInstance().ClearExecutorThread();
}

TEST_F(TemplateProcessTest, ABrokenTemplateFailsAndChangesNothing) {
  SaveSelections();
  std::ifstream in(Host(), std::ios::binary);
  // Keeps an intact copy of the bytes, from which each case builds its own damaged file.
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string garbled = whole;
  // Changes a single byte inside the 128-byte header; length, table and objects stay as they were
  // saved.
  garbled[3] = 'x';
  // Cutting at 200 keeps the whole 128-byte header but ends inside the table, which runs to 256.
  // Cutting at 60 ends inside the header itself.
  const Case cases[] = {
      {"cut in its table", whole.substr(0, 200)},
      {"cut in its header", whole.substr(0, 60)},
      {"other banner", garbled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stream is a temporary, destroyed at the end of this statement, so the bytes are written
    // out and the file is closed before Load opens it.
    std::ofstream(Host(), std::ios::binary | std::ios::trunc) << c.bytes;
    std::unique_ptr<ExecutorThread> fresh = MakeExecutor();
    AddFilter(*fresh, "*.old");
    StatusPtr status = Load(*fresh);
    // All three kinds of damage are found while opening, before the first merge step, and give the
    // same error.
    EXPECT_EQ(status->GetErrorCode(), win::ERROR_INVALID_DATA);
    EXPECT_TRUE(status->IsCancelled());
    EXPECT_TRUE(status->IsFinished());
    // The executor is new in each round, so a change left by one case cannot hide in the next.
    ExpectUntouched(*fresh);
  }
}

TEST_F(TemplateProcessTest, AnObjectThatCannotBeReadIsSkipped) {
  SaveSelections();
  std::string bytes;
  {
    std::ifstream in(Host(), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The filter list's tag spoilt: the filters stay, the rest is loaded.
  TemplateFile file(kTemplate, kAllObjects);
  ASSERT_TRUE(file.OpenForReading());
  // The offset comes from the file's own table, so the test does not depend on the sizes of the
  // objects written before the filters.
  const std::size_t filters = static_cast<std::size_t>(file.GetEntry(kFilters));
  file.Close();
  // Makes sure the offset really points at the tag; otherwise the next line would damage some
  // other object.
  ASSERT_EQ(bytes.substr(filters, 4), "FFL0");
  bytes[filters] = 'X';
  std::ofstream(Host(), std::ios::binary | std::ios::trunc) << bytes;
  std::unique_ptr<ExecutorThread> fresh = MakeExecutor();
  AddFilter(*fresh, "*.old");
  StatusPtr status = Load(*fresh);
  // A refused object is no failure of the load: MergeFilters passes over it and neither an error
  // nor a cancel is set.
  EXPECT_FALSE(status->HasError());
  // The list is cleared only after a successful read, so the filter that was there before
  // survives.
  EXPECT_EQ(Filters(*fresh), std::vector<std::string>{"*.old"});
  EXPECT_EQ(StateOf(*fresh, 0, "Desktop"), SettingsObject::Selected);
}

TEST_F(TemplateProcessTest, ApplicationOptionsAreWrittenTwiceOnlyWhenThereAreSome) {
  struct Case {
    const char* name;
    bool with_option;
    // Where entry 10 points: before the trees, or behind them.
    bool first;
  };
  // The empty map exists but counts 0 options, so it is written once, ahead of the trees. With one
  // option it is written a second time behind them.
  const Case cases[] = {{"empty map", false, true}, {"one option", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ExecutorThread> source = MakeExecutor();
    ApplicationOptionMapPtr map(new ApplicationOptionMap);
    if (c.with_option)
      map->Add(ApplicationOptionObject("C:\\Apps\\edit.exe", 3));
    // Set even when empty: a null map would not be written at all, and the entry would be 0.
    source->GetSettingsTreeManager().SetApplicationOptionMap(map);
    ASSERT_FALSE(Save(*source)->HasError());
    TemplateFile file(kTemplate, kAllObjects);
    ASSERT_TRUE(file.OpenForReading());
    const std::int32_t entry = file.GetEntry(kApplicationOptions);
    const std::int32_t tree = file.GetEntry(kSystemTree);
    std::string bytes;
    {
      std::ifstream in(Host(), std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The first copy always sits first.
    EXPECT_EQ(bytes.substr(256, 4), "AOM0");
    // Wherever the entry points, a complete copy must begin there, since the loading process reads
    // from that offset.
    EXPECT_EQ(bytes.substr(static_cast<std::size_t>(entry), 4), "AOM0");
    if (c.first) {
      // Nothing comes before the map, so its only copy starts directly behind the table at 256.
      EXPECT_EQ(entry, 256);
      EXPECT_GT(tree, entry);
    } else {
      // The second write has replaced the entry. The first copy remains in the file at 256, but
      // the table no longer refers to it.
      EXPECT_GT(entry, tree);
    }
  }
}

TEST_F(TemplateProcessTest, LoadingReplacesTheApplicationOptions) {
  std::unique_ptr<ExecutorThread> source = MakeExecutor();
  ApplicationOptionMapPtr saved(new ApplicationOptionMap);
  saved->Add(ApplicationOptionObject("C:\\Apps\\edit.exe", 1));
  source->GetSettingsTreeManager().SetApplicationOptionMap(saved);
  // Goes to a file of its own, because SaveSelections writes kTemplate next; the test needs one
  // template with options and one without.
  ASSERT_FALSE(Save(*source, "C:\\Templates\\WithOptions.qmt")->HasError());
  SaveSelections();

  std::unique_ptr<ExecutorThread> fresh = MakeExecutor();
  SettingsTreeManager& manager = fresh->GetSettingsTreeManager();
  ApplicationOptionMapPtr held(new ApplicationOptionMap);
  // A different program from the saved one, so that replacing the map can be told from adding to
  // it.
  held->Add(ApplicationOptionObject("C:\\Apps\\other.exe", 2));
  manager.SetApplicationOptionMap(held);
  ASSERT_FALSE(Load(*fresh, "C:\\Templates\\WithOptions.qmt")->HasError());
  ASSERT_TRUE(manager.GetApplicationOptionMap());
  // A count of 1 shows that other.exe is gone; a merge would have given 2.
  EXPECT_EQ(manager.GetApplicationOptionMap()->GetCount(), 1u);
  // Asks with other letter case than the path was saved with, so the lookup must ignore case.
  EXPECT_NE(manager.GetApplicationOptionMap()->Find("c:\\apps\\EDIT.exe"), nullptr);
  // A template without application options takes them away.
  ASSERT_FALSE(Load(*fresh)->HasError());
  // The map is null and not merely empty, because ReadApplicationOptions drops it before reading
  // and sets a new one only when it holds options.
  EXPECT_FALSE(manager.GetApplicationOptionMap());
}

TEST_F(TemplateProcessTest, TheFilePropertiesBecomeTheKYVFilesTitleAndDescription) {
  // SaveTemplateProcess would make the folder, but here the file is written directly, so the test
  // has to make it.
  std::filesystem::create_directories(Host().parent_path());
  {
    TemplateFile file(kTemplate, kAllObjects);
    ASSERT_TRUE(file.OpenForWriting());
    // SaveTemplateProcess does not write this object, so the test puts it into the template by
    // hand. The other entries stay empty, which the load must accept.
    KYVFileProperties properties("Ann's move", "Desktop and mail");
    TObject object([&properties](mfc::CArchive& archive) { properties.Serialize(archive); });
    ASSERT_TRUE(file.WriteObject(kKYVFileProperties, object));
  }
  std::unique_ptr<ExecutorThread> executor = MakeExecutor();
  const LocalStorageParameters writing("C:\\Out\\move.kyv", 0, nullptr,
                                       LocalStorageParameters::kPlain, EncryptedString(),
                                       std::string(), std::string());
  // The storage must be able to answer GetParameters; otherwise ReadFileProperties returns without
  // setting a title or description.
  executor->SetStorage(std::make_unique<QuorFileStorage>(writing));
  ASSERT_FALSE(Load(*executor)->HasError());
  // Begins with empty texts, so the title and description compared below can come only from the
  // storage.
  LocalStorageParameters read(std::string(), 0, nullptr, 0, EncryptedString(), std::string(),
                              std::string());
  ASSERT_TRUE(executor->GetStorage()->GetParameters(&read));
  EXPECT_EQ(read.GetTitle(), "Ann's move");
  EXPECT_EQ(read.GetDescription(), "Desktop and mail");
}

TEST_F(TemplateProcessTest, AMissingTemplateEndsTheStatusWithError2) {
  std::unique_ptr<ExecutorThread> fresh = MakeExecutor();
  StatusPtr status(new Status(0, 100));
  // Built by hand instead of through Load, because the test looks at the completed path and at the
  // result of Initialize.
  LoadTemplateProcess load(fresh.get(), "C:\\Templates\\None", status);
  EXPECT_EQ(load.GetPath(), "C:\\Templates\\None.qmt");
  EXPECT_FALSE(load.Initialize());
  EXPECT_EQ(status->GetErrorCode(), win::ERROR_FILE_NOT_FOUND);
  // Execute was not called, so Initialize alone must have cancelled and finished the status.
  EXPECT_TRUE(status->IsCancelled());
  EXPECT_TRUE(status->IsFinished());
}

TEST_F(TemplateProcessTest, ATemplateSetsPreferencesButNoLocations) {
  // The same manager serves the save and the load, so the values have to be changed in between to
  // show what the template brings.
  OptionsManager& options = *OptionsManager::GetInstance();
  // The template takes the values of the options file.
  ASSERT_TRUE(options.SetIntOption(option_names::kUDPPort, 6150, false));
  ASSERT_TRUE(options.SetStringOption(option_names::kDebugLogPath, "C:\\Elsewhere", false));
  SaveSelections();
  // Differs from the 6150 that was saved, so finding 6150 again after the load proves that the
  // template set it.
  ASSERT_TRUE(options.SetIntOption(option_names::kUDPPort, 5150, false));
  // Differs from the saved "C:\Elsewhere". The result below grows from this value, which shows
  // that the template's path was not taken.
  ASSERT_TRUE(options.SetStringOption(option_names::kDebugLogPath, "C:\\Logs", false));
  std::unique_ptr<ExecutorThread> fresh = MakeExecutor();
  StatusPtr status = Load(*fresh);
  EXPECT_FALSE(status->HasError());
  EXPECT_EQ(options.GetIntOption(option_names::kUDPPort), 6150);
  // Only made a file name of by the log path check that follows every load.
  EXPECT_EQ(options.GetStringOption(option_names::kDebugLogPath), "C:\\Logs.log");
}

TEST_F(TemplateProcessTest, NamesWithoutAFolderGoIntoTheDocumentsFolder) {
  const std::string documents =
      DefaultFileNames::GetInstance().GetDefaultFolder(DefaultFileNames::kPersonalFolder);
  std::unique_ptr<ExecutorThread> source = MakeExecutor();
  struct Case {
    const char* given;
    const char* name;
  };
  // An empty name takes the default file name. "office" keeps its name and gains only the
  // extension and the folder.
  for (const Case& c : {Case{"", "MyKYVTemplate.qmt"}, Case{"office", "office.qmt"}}) {
    SCOPED_TRACE(c.given);
    StatusPtr status(new Status(0, 100));
    SaveTemplateProcess save(source.get(), c.given, status);
    // Compared as FilePath values and not as strings, with the expected path put together from
    // folder and name.
    EXPECT_EQ(FilePath(save.GetPath()), FilePath(FilePath(documents), c.name));
    ASSERT_TRUE(save.Initialize());
    EXPECT_TRUE(save.Execute());
    save.Finish();
    // Checks the path the process reports, so the file must have been written exactly where
    // GetPath says.
    EXPECT_TRUE(PathExists(save.GetPath()));
  }
}

}  // namespace
