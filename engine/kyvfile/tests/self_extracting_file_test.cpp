#include "engine/kyvfile/quor_self_extracting_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/kyvfile/kyv_file_exception.h"
#include "engine/kyvfile/local_storage_parameters.h"
#include "engine/kyvfile/quor_file.h"
#include "engine/kyvfile/quor_file_storage.h"
#include "engine/kyvfile/quor_undo_file.h"
#include "engine/kyvfile/segment_header.h"
#include "engine/kyvfile/self_extractor_adding_undo_files_process.h"
#include "engine/kyvfile/self_extractor_helper_process.h"
#include "engine/kyvfile/sfx_media_control.h"
#include "engine/kyvfile/tests/store_bytes.h"
#include "engine/request/option_names.h"
#include "engine/request/tests/options_fixture.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/file_kyv.h"
#include "engine/testing/recording_log.h"
#include "platform/res/afx_resource.h"
#include "platform/win/library.h"
#include "shared/logs/log_manager.h"
#include "shared/paths/install_path.h"

namespace {

using kyvfile_testing::Bytes;
using kyvfile_testing::Long;

constexpr std::uint64_t kShell = QuorSelfExtractingFile::kPayloadOffset;
constexpr char kPath[] = "C:\\Migrations\\set.exe";
constexpr char kData[] = "payload";
constexpr win::UINT kCreate =
    mfc::CFile::modeCreate | mfc::CFile::modeReadWrite | mfc::CFile::typeBinary;
constexpr win::UINT kRead =
    mfc::CFile::modeRead | mfc::CFile::shareDenyWrite | mfc::CFile::typeBinary;
constexpr win::UINT kReadWrite = mfc::CFile::modeReadWrite | mfc::CFile::typeBinary;

class SelfExtractingFileTest : public request_testing::OptionsManagerTest {
 protected:
  void SetUp() override {
    OptionsManagerTest::SetUp();
    ASSERT_TRUE(InstallPath::GetInstance().SetPath(options_testing::kProgramFolder));
    std::filesystem::copy_file(VRNL_EXTRACTOR_SHELL, Install("ExtractorShell.exe"));
    std::filesystem::create_directories(options_testing::HostOf("C:\\") / "Migrations");
    ASSERT_TRUE(Manager().SetIntOption(option_names::kSpanningOption, 2, true));
    ASSERT_TRUE(Manager().SetBoolOption(option_names::kCreateSelfExtractingKYVFile, true, true));
    ASSERT_TRUE(Manager().SetBoolOption(option_names::kVerifyKYVFiles, false, true));
    ASSERT_TRUE(Manager().SetBoolOption(option_names::kSelfExtractingAutomaticCleanup, true, true));
    resources_ = win::LoadLibrary(
        (std::string("Z:") + VRNL_COMPONENTS_DIR + "/KYVEngineResource.dll").c_str());
    ASSERT_TRUE(resources_);
    mfc::AfxSetResourceHandle(resources_);
    LogManager::Initialize();
    LogManager::GetInstance()->GetDebugLog().SetPath("C:\\Logs\\debug.log");
    LogManager::GetInstance()->GetDebugLog().SetEnabled(true);
  }

  void TearDown() override {
    SelfExtractorHelperProcess::SetCompiledScriptSource(nullptr);
    while (LogManager::GetInstance())
      LogManager::Terminate();
    mfc::AfxSetResourceHandle(nullptr);
    if (resources_)
      win::FreeLibrary(resources_);
    OptionsManagerTest::TearDown();
  }

  static std::filesystem::path Install(const std::string& relative) {
    return options_testing::HostOf(std::string(options_testing::kProgramFolder) + "\\" + relative);
  }
  static void WriteHost(const std::filesystem::path& host, const std::string& text) {
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << text;
  }
  static Bytes ReadHost(const std::string& path) {
    return kyvfile_testing::ReadHostFile(options_testing::HostOf(path));
  }
  static void WriteIni(const std::string& name, const std::string& text) {
    WriteHost(Install("Self Extractor Files/" + name), text);
  }
  static std::string DebugLog() {
    LogManager::GetInstance()->GetDebugLog().CloseFile();
    std::ifstream file(options_testing::HostOf("C:\\Logs\\debug.log"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  LocalStorageParameters Parameters(bool reading, std::int32_t kind) {
    return LocalStorageParameters(kPath, reading ? LocalStorageParameters::kReadMode : 0, &log_,
                                  kind, EncryptedString(), "Move", "");
  }

  // A storage holding one file entry with kData.
  bool WriteStorage(std::int32_t kind) {
    QuorFileStorage storage(Parameters(false, kind));
    if (!storage.Create())
      return false;
    EXPECT_EQ(storage.GetLocation(), storage.GetFile()->GetPosition());
    FileKYV entry("notes.txt", KYV::kValue | KYV::kDataWritten);
    EXPECT_TRUE(storage.AddIndex(KYVCatalog::kFileCatalog, Path("C:"), entry));
    EXPECT_TRUE(storage.Write(kData, sizeof kData));
    return storage.Close();
  }

  // Opens the storage at kPath with `kind` configured and reads kData back.
  void ExpectStorageReads(std::int32_t kind, std::int32_t found_kind) {
    QuorFileStorage storage(Parameters(true, kind));
    ASSERT_TRUE(storage.IsReady());
    EXPECT_EQ(storage.GetMediaKind(), found_kind);
    ASSERT_TRUE(storage.Open());
    KYVConstIteratorPtr entry =
        storage.GetFileCatalog()->Find(FilePath("C:\\notes.txt"), 1, false, false);
    ASSERT_TRUE(entry && entry->IsValid());
    ASSERT_TRUE(storage.SeekRecord(entry));
    char data[sizeof kData] = {};
    EXPECT_EQ(storage.Read(data, sizeof data), sizeof data);
    EXPECT_STREQ(data, kData);
  }

  // A self-extracting undo file at `path` holding `data` behind its header.
  static void WriteUndoFile(const std::string& path, const std::string& data) {
    QuorSelfExtractingUndoFile file(true, false,
                                    "C:\\Program Files\\Varnell Tan\\ExtractorShell.exe");
    ASSERT_TRUE(file.Open(path, kCreate));
    file.Write(data.data(), static_cast<win::UINT>(data.size()));
    ASSERT_TRUE(file.EndWriting());
    file.Close();
  }

  // The table of contents of the self-extracting file at `path`, read through a raw file.
  static SelfExtractorTableOfContents ReadToc(const std::string& path) {
    SelfExtractorTableOfContents toc;
    QuorSelfExtractingFile file(false, true, std::string());
    EXPECT_TRUE(file.Open(path, kRead));
    EXPECT_EQ(toc.Read(file, file.GetTableOfContentsOffset()), SelfExtractorTableOfContents::kDone);
    return toc;
  }

  RecordingLog log_;
  win::HMODULE resources_ = nullptr;
};

TEST_F(SelfExtractingFileTest, StorageBuildsAPlainSelfExtractingFileAndReadsItBack) {
  WriteIni("SelfExtractingFileList.ini",
           "[Main]\nLaunch=VarnellTanPro.exe\nProgram=VarnellTanPro.exe\n");
  WriteHost(Install("VarnellTanPro.exe"), "program");
  ASSERT_TRUE(WriteStorage(LocalStorageParameters::kPlain));

  const Bytes bytes = ReadHost(kPath);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + kShell),
            ReadHost("C:\\Program Files\\Varnell Tan\\ExtractorShell.exe"));
  EXPECT_EQ(std::string(bytes.begin() + kShell, bytes.begin() + kShell + 32),
            "Talvora Systems Varnell Tan File");
  EXPECT_EQ(kyvfile_testing::Word(bytes, kShell + 52) & KYVFileHeader::HeaderFlagSelfExtracting,
            8u);

  const SelfExtractorTableOfContents toc = ReadToc(kPath);
  ASSERT_EQ(toc.entries.size(), 2u);
  const SelfExtractorEntry& payload = toc.entries[0];
  EXPECT_EQ(payload.source_path, "KYVFile -- Not Extracted");
  EXPECT_EQ(payload.offset, kShell);
  EXPECT_EQ(payload.extract, 0);
  // The first table was written at the end of the program as it was completed.
  const SelfExtractorEntry& program = toc.entries[1];
  EXPECT_EQ(program.source_path, "VarnellTanPro.exe");
  EXPECT_GT(kShell + program.offset, payload.length);
  EXPECT_EQ(std::string(bytes.begin() + kShell + program.offset,
                        bytes.begin() + kShell + program.offset + program.length),
            "program");
  EXPECT_EQ(toc.programs, std::vector<std::string>{"VarnellTanPro.exe"});
  EXPECT_EQ(toc.parameters, std::vector<std::string>{"/A \"%ThisFile%\""});
  EXPECT_FALSE(toc.leave_last_running);
  EXPECT_TRUE(toc.automatic_cleanup);

  ExpectStorageReads(LocalStorageParameters::kPlain, LocalStorageParameters::kPlain);
  ExpectStorageReads(LocalStorageParameters::kSegmented, LocalStorageParameters::kPlain);
}

TEST_F(SelfExtractingFileTest, ReadsAndWritesStayInsideTheKYVData) {
  WriteUndoFile(kPath, "0123456789");
  const Bytes bytes = ReadHost(kPath);
  const SelfExtractorTableOfContents toc = ReadToc(kPath);
  ASSERT_EQ(toc.entries.size(), 1u);
  // The recorded length is the program's as it was completed, shell included.
  EXPECT_EQ(toc.entries[0].length, kShell + 128 + 10);
  EXPECT_GT(bytes.size(), toc.entries[0].length);

  QuorSelfExtractingUndoFile file(false, false, std::string());
  ASSERT_TRUE(file.Open(kPath, kReadWrite));
  EXPECT_EQ(file.GetLength64(), 138u);
  EXPECT_EQ(file.GetPosition(), 128u);
  char data[64] = {};
  EXPECT_EQ(file.Read(data, sizeof data), 10u);
  EXPECT_EQ(std::string(data, 10), "0123456789");
  EXPECT_THROW(file.Read(data, 1), mfc::CFileException);
  EXPECT_EQ(file.Seek64(1000, mfc::CFile::begin), 138u);
  EXPECT_EQ(file.Seek64(0, mfc::CFile::end), 138u);
  for (const win::UINT from : {mfc::CFile::begin, mfc::CFile::current}) {
    try {
      file.Seek64(-1000, from);
      ADD_FAILURE() << from;
    } catch (const mfc::CFileException& e) {
      EXPECT_EQ(e.m_cause, mfc::CFileException::badSeek);
    }
  }
  file.Seek64(136, mfc::CFile::begin);
  try {
    file.Write("abc", 3);
    ADD_FAILURE();
  } catch (const mfc::CFileException& e) {
    EXPECT_EQ(e.m_cause, mfc::CFileException::diskFull);
  }
  file.Write("ab", 2);
  file.Close();
  EXPECT_EQ(ReadHost(kPath).size(), bytes.size());

  // Raw, the table behind the KYV data can be read.
  QuorSelfExtractingFile raw(false, true, std::string());
  ASSERT_TRUE(raw.Open(kPath, kRead));
  raw.Seek64(138, mfc::CFile::begin);
  EXPECT_EQ(raw.Read(data, sizeof data), sizeof data);
}

TEST_F(SelfExtractingFileTest, HeadersAndTablesThatDoNotFitAreRefused) {
  WriteUndoFile(kPath, "undo data");
  {
    QuorVersionFile kyv;
    ASSERT_TRUE(kyv.Open("C:\\plain.kyv", kCreate));
    kyv.Write("data", 4);
    kyv.Close();
  }
  {
    QuorUndoFile undo(true);
    ASSERT_TRUE(undo.Open("C:\\plain.undo", kCreate));
    undo.Write("data", 4);
    undo.Close();
  }
  EXPECT_EQ(kyvfile_testing::Word(ReadHost("C:\\plain.undo"), 52), KYVFileHeader::HeaderFlagUndo);

  struct Case {
    const char* path;
    int kind;  // 0 self-extracting, 1 self-extracting undo, 2 plain undo
    bool opens;
  };
  const Case cases[] = {
      {"C:\\plain.kyv", 0, false},
      {"C:\\plain.kyv", 1, false},
      {"C:\\plain.kyv", 2, false},
      {"C:\\plain.undo", 0, false},
      {"C:\\plain.undo", 1, false},
      {"C:\\plain.undo", 2, true},
      {kPath, 0, true},
      {kPath, 1, true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<QuorVersionFile> file;
    if (c.kind == 2)
      file = std::make_unique<QuorUndoFile>(false);
    else if (c.kind == 1)
      file = std::make_unique<QuorSelfExtractingUndoFile>(false, false, std::string());
    else
      file = std::make_unique<QuorSelfExtractingFile>(false, false, std::string());
    KYVFileException error;
    EXPECT_EQ(file->Open(c.path, kRead, &error), c.opens) << c.path << " " << c.kind;
    if (!c.opens) {
      EXPECT_EQ(error.m_cause, KYVFileException::badKYVHeader) << c.path << " " << c.kind;
    }
  }

  // A self-extracting KYV file (no undo flag) is no undo file.
  ASSERT_TRUE(WriteStorage(LocalStorageParameters::kPlain));
  QuorSelfExtractingUndoFile undo(false, false, std::string());
  KYVFileException error;
  EXPECT_FALSE(undo.Open(kPath, kRead, &error));
  EXPECT_EQ(error.m_cause, KYVFileException::badKYVHeader);

  // A table that puts the KYV data anywhere but right behind the shell.
  Bytes bytes = ReadHost(kPath);
  // The payload entry's name in the newest table; its offset lies 16 bytes before it.
  const std::uint64_t toc_end = kShell + Long(bytes, kShell + 64);
  const std::string text(bytes.begin(), bytes.begin() + static_cast<long>(toc_end));
  const std::size_t at = text.rfind("KYVFile -- Not Extracted");
  ASSERT_NE(at, std::string::npos);
  bytes[at - 16] += 1;
  kyvfile_testing::WriteHostFile(options_testing::HostOf(kPath), bytes);
  QuorSelfExtractingFile moved(false, false, std::string());
  try {
    moved.Open(kPath, kRead);
    ADD_FAILURE();
  } catch (const mfc::CFileException& e) {
    EXPECT_EQ(e.m_cause, mfc::CFileException::genericException);
  }
  QuorFileStorage storage(Parameters(true, LocalStorageParameters::kPlain));
  EXPECT_FALSE(storage.IsReady());
  EXPECT_EQ(storage.GetStatus()->GetErrorCode(), 13u);
}

TEST_F(SelfExtractingFileTest, IniSectionsShipTheirFilesWhenTheirOptionIsYes) {
  WriteIni("SelfExtractingFileList.ini",
           "[Main]\nLaunch=VarnellTanPro.exe\nData=Data\nProgram=VarnellTanPro.exe\n"
           "Shell=ExtractorShell.exe\nGone=missing.dll\n"
           "[Install Drivers]\nLaunch=drivers.exe\nParameters=/quiet\nDriver=drivers.exe\n"
           "[Skipped Option]\nLaunch=skip.exe\nSkip=skip.exe\n"
           "[No Launch]\nExtra=extra.txt\n");
  for (const char* name : {"Data/a.txt", "Data/sub/b.txt", "VarnellTanPro.exe", "drivers.exe",
                           "skip.exe", "extra.txt", "Compiled/s1.KYVSYM", "Compiled/s2.KYVSYM"}) {
    WriteHost(Install(name), name);
  }
  WriteHost(options_testing::HostOf("C:\\Templates\\move.qmt"), "template");
  ASSERT_TRUE(Manager().SetBoolOption("Install Drivers", true, true));
  ASSERT_TRUE(Manager().SetBoolOption("Skipped Option", false, true));
  ASSERT_TRUE(Manager().SetBoolOption("No Launch", true, true));
  ASSERT_TRUE(Manager().SetStringOption(option_names::kSelfExtractingTemplateToApplyWith,
                                        "C:\\Templates\\move.qmt", true));
  SelfExtractorHelperProcess::SetCompiledScriptSource([] {
    return std::vector<std::string>{"Compiled\\s1.KYVSYM", "C:\\Elsewhere\\Compiled\\s2.KYVSYM",
                                    "Compiled\\missing.KYVSYM", "Data"};
  });

  QuorFile file;
  ASSERT_TRUE(file.Open("C:\\target.exe", kCreate));
  file.Write("KYV data", 8);
  SelfExtractor first;
  first.SetEntries({SelfExtractor::MakePayloadEntry(8)});
  ASSERT_EQ(first.AppendFilesAndWriteToc(file), SelfExtractor::kDone);
  const StatusPtr status(new Status(0, 100));
  SelfExtractorHelperProcess helper(&file, status, first.GetTocEndOffset(), std::string());
  ASSERT_TRUE(helper.Run());
  EXPECT_TRUE(status->IsFinished());
  EXPECT_GT(helper.GetTocOffset(), first.GetTocEndOffset());

  SelfExtractorTableOfContents toc;
  ASSERT_EQ(toc.Read(file, helper.GetTocOffset()), SelfExtractorTableOfContents::kDone);
  std::vector<std::string> names;
  for (const SelfExtractorEntry& entry : toc.entries)
    names.push_back(entry.source_path);
  EXPECT_EQ(names,
            (std::vector<std::string>{"KYVFile -- Not Extracted", "Data\\a.txt", "Data\\sub\\b.txt",
                                      "VarnellTanPro.exe", "drivers.exe", "Compiled\\s1.KYVSYM",
                                      "Compiled\\s2.KYVSYM", "move.qmt"}));
  EXPECT_EQ(toc.programs, (std::vector<std::string>{"VarnellTanPro.exe", "drivers.exe"}));
  EXPECT_EQ(toc.parameters, (std::vector<std::string>{"/A \"%ThisFile%\"", "/quiet"}));
  EXPECT_FALSE(toc.leave_last_running);

  // Parameters given to the helper, then those of the option, replace the ini file's.
  ASSERT_TRUE(
      Manager().SetStringOption(option_names::kSelfExtractingMainParameters, "/A /Q", true));
  for (const char* given : {"", "/T move.qmt"}) {
    SelfExtractorHelperProcess again(&file, status, helper.GetTocOffset(), given);
    ASSERT_TRUE(again.Run());
    ASSERT_EQ(toc.Read(file, again.GetTocOffset()), SelfExtractorTableOfContents::kDone);
    EXPECT_EQ(toc.parameters[0], *given ? given : "/A /Q");
  }
}

TEST_F(SelfExtractingFileTest, UndoFileIsCompletedAndReadBackThroughTheSameContainer) {
  WriteIni("SelfExtractingUndoFileList.ini",
           "[Main]\nLaunch=VarnellTanPro.exe\nProgram=VarnellTanPro.exe\n");
  WriteHost(Install("VarnellTanPro.exe"), "program");
  WriteUndoFile(kPath, "undo records");
  const StatusPtr status(new Status(0, 100));
  SelfExtractorAddingUndoFilesProcess process(status, kPath);
  ASSERT_TRUE(process.Run());

  const SelfExtractorTableOfContents toc = ReadToc(kPath);
  ASSERT_EQ(toc.entries.size(), 2u);
  EXPECT_EQ(toc.entries[1].source_path, "VarnellTanPro.exe");
  EXPECT_EQ(toc.parameters, std::vector<std::string>{"/UNDO \"%ThisFile%\""});
  EXPECT_TRUE(toc.leave_last_running);

  QuorSelfExtractingUndoFile file(false, false, std::string());
  ASSERT_TRUE(file.Open(kPath, kRead));
  char data[32] = {};
  EXPECT_EQ(file.Read(data, sizeof data), 12u);
  EXPECT_EQ(std::string(data, 12), "undo records");
  file.Close();

  // A listed file that cannot be shipped fails the run, and the table written before stays.
  WriteIni("SelfExtractingUndoFileList.ini",
           "[Main]\nLaunch=VarnellTanPro.exe\nLocked=locked.dll\n");
  WriteHost(Install("locked.dll"), "locked");
  const std::uint64_t old_offset = Long(ReadHost(kPath), kShell + 64);
  {
    mfc::CFile writer;
    ASSERT_TRUE(writer.Open("C:\\Program Files\\Varnell Tan\\locked.dll",
                            mfc::CFile::modeReadWrite | mfc::CFile::shareDenyNone));
    const StatusPtr failing_status(new Status(0, 100));
    SelfExtractorAddingUndoFilesProcess failing(failing_status, kPath);
    EXPECT_FALSE(failing.Run());
    EXPECT_TRUE(failing_status->IsCancelled());
  }
  EXPECT_EQ(Long(ReadHost(kPath), kShell + 64), old_offset);
  EXPECT_EQ(ReadToc(kPath).entries.size(), 2u);
  EXPECT_NE(DebugLog().find("Caught unknown exception during Storing"), std::string::npos);

  // Not an undo file: nothing is opened, nothing changes.
  ASSERT_TRUE(WriteStorage(LocalStorageParameters::kPlain));
  const Bytes before = ReadHost(kPath);
  SelfExtractorAddingUndoFilesProcess refused(status, kPath);
  EXPECT_FALSE(refused.Run());
  EXPECT_EQ(ReadHost(kPath), before);
}

TEST_F(SelfExtractingFileTest, SegmentedSelfExtractingFileHasItsHeaderBehindTheShell) {
  WriteIni("SelfExtractingFileList.ini",
           "[Main]\nLaunch=VarnellTanPro.exe\nProgram=VarnellTanPro.exe\n");
  WriteHost(Install("VarnellTanPro.exe"), "program");
  ASSERT_TRUE(Manager().SetIntOption(option_names::kSpanningOption, 0, true));
  ASSERT_TRUE(WriteStorage(LocalStorageParameters::kSegmented));

  const Bytes bytes = ReadHost(kPath);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + kShell),
            ReadHost("C:\\Program Files\\Varnell Tan\\ExtractorShell.exe"));
  EXPECT_EQ(std::string(bytes.begin() + kShell, bytes.begin() + kShell + 32),
            "Talvora Systems Varnell Tan File");
  EXPECT_EQ(kyvfile_testing::Word(bytes, kShell + 52) & 12u, 12u);
  EXPECT_NE(Long(bytes, kShell + 64), 0u);
  // The group header, with its banners, right behind the KYV header.
  const SegmentHeader group(SegmentHeader::Kind::kGroup);
  const std::size_t banners = 40;
  const std::size_t group_end = kShell + 128 + group.size();
  EXPECT_EQ(Bytes(bytes.begin() + group_end - banners, bytes.begin() + group_end),
            Bytes(group.data() + group.size() - banners, group.data() + group.size()));

  SFXMediaControl control(false, false, SelfExtractor::kMaxFileLength, std::string());
  ASSERT_TRUE(control.Open(kPath, kRead));
  SelfExtractorTableOfContents toc;
  ASSERT_EQ(toc.Read(control, control.GetTocOffset()), SelfExtractorTableOfContents::kDone);
  ASSERT_EQ(toc.entries.size(), 2u);
  EXPECT_EQ(toc.entries[0].offset, kShell);
  EXPECT_EQ(toc.programs, std::vector<std::string>{"VarnellTanPro.exe"});
  control.Close();

  ExpectStorageReads(LocalStorageParameters::kSegmented, LocalStorageParameters::kSegmented);
}

TEST_F(SelfExtractingFileTest, CreationFailsWithoutShellWithATooSmallSpanOrWhenShippingFails) {
  ASSERT_TRUE(Manager().SetIntOption(option_names::kSpanningOption, 1, true));
  ASSERT_TRUE(Manager().SetIntOption(option_names::kSpanningSizeKb, 396, true));
  EXPECT_FALSE(WriteStorage(LocalStorageParameters::kSegmentedAndSpanned));
  EXPECT_NE(DebugLog().find("Spanning size too small.  Header does not fit in span file."),
            std::string::npos);

  // The helper run is cancelled while it collects the scripts: no half-built program is left.
  ASSERT_TRUE(Manager().SetIntOption(option_names::kSpanningOption, 0, true));
  {
    QuorFileStorage storage(Parameters(false, LocalStorageParameters::kSegmented));
    bool asked = false;
    SelfExtractorHelperProcess::SetCompiledScriptSource([&storage, &asked] {
      asked = true;
      storage.GetStatus()->SetCancelled(true);
      return std::vector<std::string>();
    });
    EXPECT_FALSE(storage.Create());
    EXPECT_TRUE(asked);
    EXPECT_TRUE(storage.GetStatus()->IsCancelled());
  }
  EXPECT_FALSE(std::filesystem::exists(options_testing::HostOf(kPath)));
  SelfExtractorHelperProcess::SetCompiledScriptSource(nullptr);

  std::filesystem::remove(Install("ExtractorShell.exe"));
  ASSERT_TRUE(Manager().SetIntOption(option_names::kSpanningOption, 2, true));
  EXPECT_FALSE(WriteStorage(LocalStorageParameters::kPlain));
  EXPECT_FALSE(std::filesystem::exists(options_testing::HostOf(kPath)));
}

}  // namespace
