// The exclusion lists of an installation read into an executor's catalogs: the file list with its
// macros, into a catalog that lists the live machine and into one that does not, the registry
// list, and the non-register list; each executor reads them once.
#include "engine/files/do_exclusion_list_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/accounts/path_map.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/accounts/path_mapping.h"
#include "engine/executor/executor_thread.h"
#include "engine/files/exclusion_list_file.h"
#include "engine/files/non_register_file_list.h"
#include "engine/request/option_names.h"
#include "engine/storage/local_file_list.h"
#include "engine/storage/tests/file_test_support.h"
#include "engine/storage/value_catalog.h"
#include "engine/testing/engine_machine_test.h"
#include "engine/testing/memory_storage.h"
#include "shared/paths/install_path.h"

namespace {

// Runs the reading process against an executor whose storage each test builds itself. Lists are
// written to the install folder and named by options; RunProcess then reads them, and IsExcluded
// looks at the flags left on the catalog entries.
class ExclusionListTest : public engine_testing::EngineMachineTest {
 protected:
  void SetUp() override {
    EngineMachineTest::SetUp();
    // The source side is the default for these tests; the macro test switches to the destination
    // side.
    executor_.SetFlag(ExecutorThread::kSourceSide, true);
  }

  // Writes the list `name` into the install folder and names it, bare, by the option.
  void InstallList(const char* option, const std::string& name, const std::string& text) {
    options_testing::WriteHostFile(
        options_testing::HostOf(InstallPath::GetInstance().GetPath() + "\\" + name), text);
    ASSERT_TRUE(OptionsManager::GetInstance()->SetStringOption(option, name, true));
  }

  // The default status is created anew for each call, so a cancelled status from one run cannot
  // affect the next.
  bool RunProcess(const StatusPtr& status = StatusPtr(new Status(0, 100))) {
    DoExclusionListProcess process(executor_, status);
    EXPECT_TRUE(process.Initialize());
    const bool result = process.Execute();
    // Finish runs whether or not Execute succeeded, and the result is kept for the caller.
    process.Finish();
    return result;
  }

  // A written storage of the folders and files given; with `listed` its file catalog lists the
  // live machine and its value catalog has a list.
  void UseStorage(const std::vector<std::string>& folders,
                  const std::vector<std::string>& files,
                  bool listed) {
    auto storage = std::make_unique<MemoryStorage>();
    ASSERT_TRUE(storage->Create());
    // Both catalogs are replaced before any entry is added, since `catalog` below refers to
    // whichever file catalog the storage holds by then.
    if (listed) {
      FileCatalogPtr files_catalog(new FileCatalog(std::make_unique<LocalFileList>(), true));
      files_catalog->Create(FileKYV("<root>"));
      storage->SetFileCatalog(files_catalog);
      ValueCatalogPtr values(new ValueCatalog(std::make_unique<ValueList>(), true));
      values->Create(ValueKYV("<root>"));
      storage->SetValueCatalog(values);
    }
    // Without `listed`, this is the catalog that Create made, and it knows just the entries added
    // here.
    FileCatalog& catalog = *storage->GetFileCatalog();
    for (const std::string& folder : folders) {
      FilePath path(folder);
      catalog.Change(path.GetParent(), FolderEntry(path.GetLastComponent()));
    }
    // Files are separate entries from folders, so one path may be given in both vectors and exist
    // as both.
    for (const std::string& file : files) {
      FilePath path(file);
      catalog.Change(path.GetParent(), FileEntry(path.GetLastComponent()));
    }
    // The storage moves to the executor here, and later checks reach its catalogs through the
    // executor. Setting it also makes the exclusion lists count as unread.
    executor_.SetStorage(std::move(storage));
  }

  bool IsExcluded(const std::string& path, int file) {
    // `file` picks the kind of entry: 1 looks for a file, 0 for a folder of the same path.
    KYVConstIteratorPtr entry = executor_.GetFileCatalog()->Find(FilePath(path), file, true, false);
    EXPECT_TRUE(entry->IsValid()) << path;
    return entry->Get().HasFlags(KYV::kExcluded);
  }

  // A fresh executor for each test matters because it remembers that its lists have been read.
  ExecutorThread executor_{1001};
};

TEST_F(ExclusionListTest, MacrosExpandToTheSourceMachinesFolders) {
  // On the destination side the macros have to yield the folders of the source machine, which come
  // from the path map filled below.
  executor_.SetFlag(ExecutorThread::kSourceSide, false);
  executor_.SetFlag(ExecutorThread::kDestinationSide, true);
  const PathMapPtr map = executor_.GetPathMapManager().GetPathMap(StatusPtr(), true);
  // The cases below show the pairing: 33 supplies the folder for %SysDir% and 32 the one for
  // %WINDIR%.
  for (auto [id, folder] : {std::pair{33, "C:\\WINNT\\System32"}, std::pair{32, "C:\\WINNT"}}) {
    PathMappingPtr mapping(new PathMapping(PathMapping::kFolder, id));
    mapping->SetSourcePath(FilePath(folder));
    map->Add(mapping);
  }
  // The test writes no such file; only ExpandLine is used, which works on the text it is given.
  FileExclusionListFile file(&executor_, FilePath("files.txt"));
  // A line is trimmed and lower-cased, and known macros are replaced wherever they stand, ignoring
  // case. An unknown macro or a lone percent sign stays as text and does not stop a later macro:
  // in "%a%b%windir%" only the last part changes.
  struct Case {
    const char* line;
    const char* expanded;
  } cases[] = {
      {"%WINDIR%\\Temp", "c:\\winnt\\temp"},
      {" \t%SysDir%\\Drivers\\%windir% \r\n", "c:\\winnt\\system32\\drivers\\c:\\winnt"},
      {"%unknown%\\x", "%unknown%\\x"},
      {"%a%b%windir%", "%a%bc:\\winnt"},
      {"C:\\100%", "c:\\100%"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(file.ExpandLine(c.line).GetString(), c.expanded) << c.line;
}

TEST_F(ExclusionListTest, AnUnlistedCatalogMarksTheNamedSubtreesAtOnce) {
  // "C:\Data\report" is given both as a folder and as a file, to show which of the two a line
  // marks.
  UseStorage({"C:\\Temp", "C:\\Temp\\Sub", "C:\\Data", "C:\\Data\\report"},
             {"C:\\Temp\\a.txt", "C:\\Temp\\Sub\\b.txt", "C:\\Data\\x.txt", "C:\\Data\\report",
              "C:\\Data\\y.txt", "C:\\Data\\readme"},
             false);
  // The lines cover different case, a bare drive, an empty line, surrounding blanks, a name that
  // is both folder and file, a file alone, and a path that is not in the catalog. None of them may
  // make the run fail.
  InstallList(
      option_names::kExclusionListPath, "files.txt",
      "C:\\TEMP\r\nC:\r\n\r\n  c:\\data\\X.TXT  \r\nC:\\Data\\report\r\nC:\\Data\\readme\r\n"
      "C:\\Nothing\\here\r\n");
  ASSERT_TRUE(RunProcess());
  EXPECT_TRUE(executor_.AreExclusionListsRead());
  // The bare drive line marks nothing: "C:" stays included, and so does y.txt, which a mark on the
  // drive or on "C:\Data" would have caught. "C:\Temp" takes its whole subtree with it.
  struct Case {
    const char* path;
    int file;
    bool excluded;
  } cases[] = {
      {"C:", 0, false},
      {"C:\\Temp", 0, true},
      {"C:\\Temp\\a.txt", 1, true},
      {"C:\\Temp\\Sub\\b.txt", 1, true},
      {"C:\\Data", 0, false},
      {"C:\\Data\\x.txt", 1, true},
      {"C:\\Data\\y.txt", 1, false},
      // The folder of a name is looked up before the file; a file alone is found as a file.
      {"C:\\Data\\report", 0, true},
      {"C:\\Data\\report", 1, false},
      {"C:\\Data\\readme", 1, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsExcluded(c.path, c.file), c.excluded) << c.path << " " << c.file;
}

TEST_F(ExclusionListTest, AListedCatalogMarksEntriesAsTheyAreListed) {
  // These entries exist on the machine's disk but not in the storage, so the catalog can learn of
  // them only by listing.
  std::filesystem::create_directories(dir_ / "drive_c" / "Temp" / "Sub");
  options_testing::WriteHostFile(dir_ / "drive_c" / "Temp" / "a.txt", "a");
  options_testing::WriteHostFile(dir_ / "drive_c" / "Data" / "y.txt", "y");
  UseStorage({}, {}, true);
  InstallList(option_names::kExclusionListPath, "files.txt", "C:\\Temp\r\n");
  // One line uses the long root name and the other is a bare root key, which, unlike a bare drive
  // in the file list, does count.
  InstallList(option_names::kRegistryExclusionListPath, "registry.txt",
              "HKEY_LOCAL_MACHINE\\Software\\Secret\r\nHKCU\r\n");
  ASSERT_TRUE(RunProcess());

  // The source list keeps the excluded paths in lower case and applies them when entries are
  // listed, so the lookups below find a.txt and Sub already marked.
  FileList& list = *executor_.GetFileCatalog()->GetSourceList();
  EXPECT_EQ(list.GetExclusions()->GetPaths(), std::vector<std::string>{"c:\\temp"});
  EXPECT_TRUE(IsExcluded("C:\\Temp\\a.txt", 1));
  EXPECT_TRUE(IsExcluded("C:\\Temp\\Sub", 0));
  EXPECT_FALSE(IsExcluded("C:\\Data\\y.txt", 1));

  // Every registry line is entered excluded at once, and kept sorted for the list.
  ValueCatalog& values = *executor_.GetValueCatalog();
  // The file names the machine key first, yet "hkcu" sorts ahead of it, and the long root name has
  // become "hklm".
  EXPECT_EQ(values.GetSourceList()->GetExclusions()->GetPaths(),
            (std::vector<std::string>{"hkcu", "hklm\\software\\secret"}));
  for (const char* key : {"HKLM\\Software\\Secret", "HKCU"}) {
    KYVConstIteratorPtr entry = values.Find(ValuePath(key), 0, false, false);
    ASSERT_TRUE(entry->IsValid()) << key;
    EXPECT_TRUE(entry->Get().HasFlags(KYV::kExcluded)) << key;
  }
}

TEST_F(ExclusionListTest, NonRegisterNamesAndReadingOnce) {
  UseStorage({"C:\\Temp"}, {}, false);
  // Longer than one read of the line buffer takes, so it arrives in two pieces.
  const std::string long_line(300, 'n');
  // The name appears twice in different case and must be kept once, in lower case. A full path is
  // kept as a path, not cut to its file name.
  InstallList(option_names::kNonRegisterExclusionList, "noreg.txt",
              "SPELL.DLL\r\nC:\\Tools\\Full.OCX\r\nspell.dll\r\n" + long_line + "\r\n");
  ASSERT_TRUE(RunProcess());
  EXPECT_TRUE(NonRegisterFileList::IsNonRegisteredFile("spell.dll"));
  EXPECT_TRUE(NonRegisterFileList::IsNonRegisteredFile("c:\\tools\\full.ocx"));
  EXPECT_EQ(std::count(NonRegisterFileList::GetNames().begin(),
                       NonRegisterFileList::GetNames().end(), "spell.dll"),
            1);
  // A line longer than the line buffer is read as two lines.
  EXPECT_TRUE(NonRegisterFileList::IsNonRegisteredFile(long_line.substr(0, 263)));
  // The remaining 300 - 263 = 37 characters form a name of their own.
  EXPECT_TRUE(NonRegisterFileList::IsNonRegisteredFile(long_line.substr(263)));

  // The same executor reads nothing again, even with other options.
  InstallList(option_names::kExclusionListPath, "files.txt", "C:\\Temp\r\n");
  InstallList(option_names::kNonRegisterExclusionList, "later.txt", "later.dll\r\n");
  // The run succeeds without reading, so neither the new file list nor the renamed non-register
  // list has any effect.
  ASSERT_TRUE(RunProcess());
  EXPECT_FALSE(IsExcluded("C:\\Temp", 0));
  EXPECT_FALSE(NonRegisterFileList::IsNonRegisteredFile("later.dll"));

  // A new storage makes the lists unread; a missing file is skipped; a cancelled status fails.
  UseStorage({"C:\\Temp"}, {}, false);
  // A full path is given here, so it is not looked for in the install folder as the bare names
  // are.
  ASSERT_TRUE(OptionsManager::GetInstance()->SetStringOption(
      option_names::kRegistryExclusionListPath, "C:\\missing.txt", true));
  StatusPtr cancelled(new Status(0, 100));
  cancelled->SetCancelled(true);
  EXPECT_FALSE(RunProcess(cancelled));
  // Even the failed run counts as having read the lists. "C:\Temp" stays included although
  // files.txt names it by now.
  EXPECT_TRUE(executor_.AreExclusionListsRead());
  EXPECT_FALSE(IsExcluded("C:\\Temp", 0));
  FilePath path;
  // The option holds just "later.txt"; a bare name is completed with the install folder.
  EXPECT_TRUE(DoExclusionListProcess::GetListPath(option_names::kNonRegisterExclusionList, path));
  EXPECT_EQ(path.GetString(), InstallPath::GetInstance().GetPath() + "\\later.txt");
}

}  // namespace
