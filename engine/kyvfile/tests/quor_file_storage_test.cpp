/*
 * Exercises the disk file behind a KYV storage, from writing it to refusing a damaged one. Helpers
 * produce a small file by Create, AddIndex, the data and Close; tests then read its raw bytes or
 * open it through a second storage, often after changing bytes on the host. The index entry is
 * added before its data, because it takes the current end of the file as its data location.
 * Failures are judged by the storage's status and by the memory-map log, whose path the fixture
 * sets as an option.
 */
#include "engine/kyvfile/quor_file_storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/file_record.h"
#include "engine/kyvfile/kyv_file_header.h"
#include "engine/kyvfile/local_storage_parameters.h"
#include "engine/kyvfile/tests/store_bytes.h"
#include "engine/request/option_names.h"
#include "engine/request/tests/options_fixture.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/file_kyv.h"
#include "engine/storage/storage_factory.h"
#include "engine/testing/recording_log.h"
#include "shared/files/talvora_file.h"
#include "shared/process/status.h"

namespace {

using kyvfile_testing::Bytes;
using kyvfile_testing::Long;
using kyvfile_testing::Word;

constexpr char kPath[] = "C:\\Migrations\\set.kyv";
// Block A is a table of 32 eight-byte slots: 128 + 32 * 8 = 384, where block B starts. Another 256
// bytes lead to 640, the first free offset in a file without a password.
constexpr std::uint64_t kBlockA = 128;
constexpr std::uint64_t kBlockB = 384;
constexpr std::uint64_t kFirstEntry = 640;
// Eight bytes with the terminating zero, so sizeof kData is one more than the length of the text.
constexpr char kData[] = "payload";
constexpr char kMemoryMapLog[] = "C:\\Logs\\memory map.log";

class QuorFileStorageTest : public request_testing::OptionsManagerTest {
 protected:
  // Tests may change single options afterwards, but must do so before building the storage
  // concerned, as the spanning and checksum tests do.
  void SetUp() override {
    OptionsManagerTest::SetUp();
    ASSERT_TRUE(Manager().SetIntOption(option_names::kSpanningOption, 2, true));
    ASSERT_TRUE(Manager().SetBoolOption(option_names::kCreateSelfExtractingKYVFile, false, true));
    ASSERT_TRUE(Manager().SetBoolOption(option_names::kVerifyKYVFiles, true, true));
    ASSERT_TRUE(Manager().SetIntOption(option_names::kMaxFATFileSizeMb, 20, true));
    ASSERT_TRUE(Manager().SetIntOption(option_names::kMaxFAT32FileSizeMb, 4096, true));
    ASSERT_TRUE(Manager().SetStringOption(option_names::kKYVMemoryMapLogPath, kMemoryMapLog, true));
  }

  // The lines of the memory-map log without their indents.
  std::vector<std::string> MemoryMapLines() const {
    std::ifstream file(options_testing::HostOf(kMemoryMapLog));
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
      // getline splits at the line feed only; a carriage return left at the end would break the
      // exact comparisons of log lines.
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      // An empty line or one of tabs alone gives npos, on which substr would throw, so the line's
      // size is passed instead and yields an empty string.
      lines.push_back(line.substr(line.find_first_not_of('\t') == std::string::npos
                                      ? line.size()
                                      : line.find_first_not_of('\t')));
    }
    return lines;
  }

  std::filesystem::path Host() const { return options_testing::HostOf(kPath); }

  EncryptedString Password(const std::string& text) const {
    // No password is a default EncryptedString, not the encryption of an empty text.
    if (text.empty())
      return EncryptedString();
    return EncryptedString(text, Manager().GetCipher(), Manager().GetKey());
  }

  LocalStorageParameters Parameters(bool reading,
                                    const std::string& password,
                                    std::int32_t kind = LocalStorageParameters::kPlain) {
    return LocalStorageParameters(kPath, reading ? LocalStorageParameters::kReadMode : 0, &log_,
                                  kind, Password(password), "Move", "to the new PC");
  }

  // A plain file with one file entry whose data is kData, the counts set before closing.
  void WriteFile(const std::string& password) {
    QuorFileStorage storage(Parameters(false, password));
    ASSERT_TRUE(storage.Create());
    FileKYV entry("notes.txt", KYV::kValue | KYV::kDataWritten);
    ASSERT_TRUE(storage.AddIndex(KYVCatalog::kFileCatalog, Path("C:"), entry));
    // The terminating zero is stored too, so a reader gets back a complete C string of 8 bytes.
    ASSERT_TRUE(storage.Write(kData, sizeof kData));
    storage.GetSummary().files = 1;
    storage.GetSummary().folders = 2;
    storage.GetSummary().registry_values = 3;
    ASSERT_TRUE(storage.Close());
  }

  // A plain file whose one entry holds C:\notes.txt as the file record stores it.
  void WriteRecordFile() {
    options_testing::WriteHostFile(options_testing::HostOf("C:\\") / "notes.txt", kData);
    QuorFileStorage storage(Parameters(false, ""));
    ASSERT_TRUE(storage.Create());
    FileKYV entry("notes.txt", KYV::kValue | KYV::kDataWritten | KYV::kHasSize, FileKYV::kFile,
                  0x20, "notes.txt");
    // The host file holds the text without its zero, so the size is 8 - 1 = 7.
    entry.SetSize(sizeof kData - 1);
    ASSERT_TRUE(storage.AddIndex(KYVCatalog::kFileCatalog, Path("C:"), entry));
    Status status(0, 100);
    // Unlike the bare Write in WriteFile, Store lays the data out as a file record, the form that
    // Verify and Apply read back.
    ASSERT_TRUE(static_cast<FileRecord&>(*storage.GetFileRecord())
                    .Store(status, FilePath("C:\\notes.txt"), entry));
    ASSERT_TRUE(storage.Close());
  }

  // Storages get its address through Parameters; as a fixture member it outlives the storages
  // local to a test.
  RecordingLog log_;
};

TEST_F(QuorFileStorageTest, PlainFileWithoutPasswordHasBlocksAndFirstEntryAtTheirOffsets) {
  {
    QuorFileStorage storage(Parameters(false, ""));
    ASSERT_TRUE(storage.Create());
    EXPECT_EQ(storage.GetLocation(), kFirstEntry);
    EXPECT_EQ(storage.GetFile()->GetPosition(), kFirstEntry);
    KYVChangeIteratorPtr added =
        storage.AddIndex(KYVCatalog::kFileCatalog, Path("C:"), FileKYV("notes.txt", KYV::kValue));
    ASSERT_TRUE(added && added->IsValid());
    // The location is fixed when the entry is added, before its data is written, so it equals the
    // end of the file at that moment, 640.
    EXPECT_EQ(added->Get().GetDataLocation(), kFirstEntry);
    ASSERT_TRUE(storage.Write(kData, sizeof kData));
    EXPECT_EQ(storage.GetLocation(), storage.GetFile()->GetPosition());
    ASSERT_TRUE(storage.Close());
  }
  const Bytes bytes = kyvfile_testing::ReadHostFile(Host());
  ASSERT_GT(bytes.size(), kFirstEntry + sizeof kData);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 32), "Talvora Systems Varnell Tan File");
  EXPECT_EQ(std::string(bytes.begin() + kFirstEntry, bytes.begin() + kFirstEntry + sizeof kData),
            std::string(kData, sizeof kData));
  // Block A: the value catalog lies behind the file catalog, entries 2 and 3 repeat entry 0.
  const std::uint64_t values = Long(bytes, kBlockA);
  const std::uint64_t files = Long(bytes, kBlockA + 8);
  EXPECT_GT(values, files);
  EXPECT_EQ(Long(bytes, kBlockA + 16), values);
  EXPECT_EQ(Long(bytes, kBlockA + 24), values);
  for (int i = 4; i < 32; ++i)
    EXPECT_EQ(Long(bytes, kBlockA + 8 * i), 0u) << i;
  // Block B: no boxes, no password; cached records, then properties, then the catalogs.
  for (int i = 0; i < 23; ++i)
    EXPECT_EQ(Long(bytes, kBlockB + 8 * i), 0u) << i;
  const std::uint64_t cached = Long(bytes, kBlockB + 8 * 23);
  EXPECT_EQ(cached, kFirstEntry + sizeof kData);
  // With no cached records this part is a lone four-byte zero at 640 + 8 = 648, which puts the
  // properties at 652.
  EXPECT_EQ(Word(bytes, cached), 0u);
  EXPECT_EQ(Long(bytes, kBlockB + 8 * 24), 0u);
  const std::uint64_t properties = Long(bytes, kBlockB + 8 * 25);
  EXPECT_EQ(properties, cached + 4);
  EXPECT_EQ(Word(bytes, properties), 5u);  // "Move" and its zero
  EXPECT_EQ(std::string(bytes.begin() + properties + 4, bytes.begin() + properties + 9),
            std::string("Move", 5));
  EXPECT_LT(properties, files);
}

TEST_F(QuorFileStorageTest, ReopensOnlyWithTheRightPassword) {
  struct Case {
    const char* written;
    const char* given;
    bool opens;
  };
  // A password offered for a file without one does no harm, while a missing one or one that
  // differs only in case is refused.
  const Case cases[] = {
      {"", "", true},
      {"", "anything", true},
      {"secret", "secret", true},
      {"secret", "Secret", false},
      {"secret", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.written) + " / " + c.given);
    WriteFile(c.written);
    QuorFileStorage storage(Parameters(true, c.given));
    EXPECT_EQ(storage.IsReady(), c.opens);
    if (!c.opens) {
      // The refusal shows before Open is called: the storage is not ready and its status is
      // cancelled with 86, the Windows code for an invalid password.
      EXPECT_EQ(storage.GetStatus()->GetErrorCode(), 86u);
      EXPECT_TRUE(storage.GetStatus()->IsCancelled());
      continue;
    }
    ASSERT_TRUE(storage.Open());
    const StorageSummary& summary = storage.GetSummary();
    EXPECT_EQ(summary.title, "Move");
    EXPECT_EQ(summary.description, "to the new PC");
    EXPECT_EQ(summary.files, 1u);
    EXPECT_EQ(summary.folders, 2u);
    EXPECT_EQ(summary.registry_values, 3u);
    EXPECT_EQ(summary.creation_time.size(), 16u);
    KYVConstIteratorPtr entry =
        storage.GetFileCatalog()->Find(FilePath("C:\\notes.txt"), 1, false, false);
    ASSERT_TRUE(entry && entry->IsValid());
    // Read takes bytes from the current position, so the entry's data has to be sought first.
    ASSERT_TRUE(storage.SeekRecord(entry));
    char data[sizeof kData] = {};
    EXPECT_EQ(storage.Read(data, sizeof data), sizeof data);
    EXPECT_STREQ(data, kData);
    EXPECT_TRUE(storage.Close());
  }
}

TEST_F(QuorFileStorageTest, DamagedPasswordBlocksAreRefused) {
  WriteFile("secret");
  const Bytes written = kyvfile_testing::ReadHostFile(Host());
  // Slot 24 of block B holds the offset of the password block. That block takes the first free
  // place, 640, so the entries of such a file start later.
  const std::uint64_t block = Long(written, kBlockB + 8 * 24);
  ASSERT_EQ(block, kFirstEntry);
  struct Case {
    std::uint32_t length;
    win::DWORD error;
  };
  // An emptied block must not open the file without its password; an oversized one is refused
  // before anything is read for it.
  for (const Case& c : {Case{0, 86}, Case{257, 13}, Case{0xFFFFFFFF, 13}}) {
    Bytes bytes = written;
    // The length is stored lowest byte first: 257, or 0x101, becomes 01 01 00 00.
    for (int i = 0; i < 4; ++i)
      bytes[block + i] = static_cast<unsigned char>(c.length >> (8 * i));
    kyvfile_testing::WriteHostFile(Host(), bytes);
    // The right password is tried as well, as it must not open a file with a damaged block either.
    for (const char* given : {"", "secret"}) {
      QuorFileStorage storage(Parameters(true, given));
      EXPECT_FALSE(storage.IsReady()) << c.length << given;
      EXPECT_EQ(storage.GetStatus()->GetErrorCode(), c.error) << c.length << given;
    }
  }
}

TEST_F(QuorFileStorageTest, PlainFileOpensWhileTheConfiguredKindIsSegmented) {
  WriteFile("");
  QuorFileStorage storage(Parameters(true, "", LocalStorageParameters::kSegmented));
  ASSERT_TRUE(storage.IsReady());
  // The parameters say kSegmented, yet the storage reports kPlain: for an existing file, what is
  // on disk decides.
  EXPECT_EQ(storage.GetMediaKind(), LocalStorageParameters::kPlain);
  EXPECT_TRUE(storage.Open());
}

TEST_F(QuorFileStorageTest, UnsupportedSpanningOptionFailsWithoutTouchingTheDisk) {
  ASSERT_TRUE(Manager().SetIntOption(option_names::kSpanningOption, 3, true));
  QuorFileStorage storage(Parameters(false, ""));
  EXPECT_FALSE(storage.Create());
  // Create makes the folder on its way to the file, so a missing folder shows that it gave up
  // before that step.
  EXPECT_FALSE(std::filesystem::exists(Host().parent_path()));
}

TEST_F(QuorFileStorageTest, FailedCreationReportsTheErrorAndLeavesNoFile) {
  // A folder in the file's place: the open fails.
  std::filesystem::create_directories(Host());
  QuorFileStorage storage(Parameters(false, ""));
  EXPECT_FALSE(storage.Create());
  EXPECT_NE(storage.GetStatus()->GetErrorCode(), 0u);
  EXPECT_FALSE(storage.IsOpen());
}

TEST_F(QuorFileStorageTest, FactoryMakesItForDriveAbsoluteAndUncPathsOnly) {
  // The factory can only make storages registered with it, so this has to come before its Create.
  QuorFileStorage::Register();
  WriteFile("");
  std::unique_ptr<Storage> made = StorageFactory::GetInstance().Create(Parameters(true, ""));
  ASSERT_TRUE(dynamic_cast<QuorFileStorage*>(made.get()));
  EXPECT_TRUE(made->IsReady());
  for (const char* path : {"C:\\a.kyv", "\\\\server\\share\\a.kyv"}) {
    EXPECT_TRUE(QuorFileStorage::AcceptsParameters(LocalStorageParameters(
        path, 0, nullptr, LocalStorageParameters::kPlain, EncryptedString(), "", "")));
  }
  // Each of these depends on a current drive or folder; C:a.kyv, for one, is relative to the
  // current folder of drive C.
  for (const char* path : {"a.kyv", "\\a.kyv", "C:a.kyv"}) {
    EXPECT_FALSE(QuorFileStorage::AcceptsParameters(LocalStorageParameters(
        path, 0, nullptr, LocalStorageParameters::kPlain, EncryptedString(), "", "")));
  }
}

TEST_F(QuorFileStorageTest, IntegrityAbortsCancelWithNineAndDumpTheCatalogsOnce) {
  QuorFileStorage storage(Parameters(false, ""));
  ASSERT_TRUE(storage.Create());
  KYVChangeIteratorPtr first =
      storage.AddIndex(KYVCatalog::kFileCatalog, Path("C:"), FileKYV("notes.txt", KYV::kValue));
  ASSERT_TRUE(storage.Write(kData, sizeof kData));

  // A step back: the next entry would not start at the end of the file.
  ASSERT_EQ(storage.SeekTo(-1), -1);
  // The data ended at 640 + 8 = 648 (0x288) and the step back left 647 (0x287). The two differ, so
  // no entry is added and the status is cancelled with 9.
  EXPECT_FALSE(
      storage.AddIndex(KYVCatalog::kFileCatalog, Path("C:"), FileKYV("later.txt", KYV::kValue)));
  EXPECT_TRUE(storage.GetStatus()->IsCancelled());
  EXPECT_EQ(storage.GetStatus()->GetErrorCode(), 9u);
  std::vector<std::string> lines = MemoryMapLines();
  ASSERT_GE(lines.size(), 2u);
  std::string dump;
  // The last line is left out so that the name has to come from the catalog dump and not from the
  // abort message.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    dump += lines[i] + "\n";
  EXPECT_NE(dump.find("notes.txt"), std::string::npos) << dump;
  EXPECT_EQ(lines.back(),
            "Aborted Migration: New catalog entry is not pointing to EOF KYVLocation: "
            "0x0000000000000287 EndOfFileLocation: 0x0000000000000288");

  // Seeking on an entry while storing; the catalogs are not dumped again.
  EXPECT_FALSE(storage.SeekRecord(first->GetConstIterator()));
  const std::vector<std::string> after = MemoryMapLines();
  ASSERT_EQ(after.size(), lines.size() + 1);
  // 0x280 is 640, the data location of the first entry.
  EXPECT_EQ(after.back(),
            "Aborted Migration: A file seek was attempted while storing. SeekLocation: "
            "0x0000000000000280");
}

TEST_F(QuorFileStorageTest, VerifyPassesAWrittenFileAndFailsADamagedOne) {
  WriteRecordFile();
  {
    QuorFileStorage storage(Parameters(true, ""));
    ASSERT_TRUE(storage.IsReady());
    EXPECT_TRUE(storage.Verify(nullptr));
    // Verify leaves the file closed, here after passing and below after failing.
    EXPECT_FALSE(storage.IsOpen());
  }
  const Bytes written = kyvfile_testing::ReadHostFile(Host());
  Bytes bytes = written;
  // One flipped bit at 641, inside the entry's record, must be enough to fail the checksum.
  bytes[kFirstEntry + 1] ^= 0x01;
  kyvfile_testing::WriteHostFile(Host(), bytes);
  QuorFileStorage storage(Parameters(true, ""));
  ASSERT_TRUE(storage.IsReady());
  EXPECT_FALSE(storage.Verify(nullptr));
  EXPECT_FALSE(storage.IsOpen());
  EXPECT_EQ(storage.GetStatus()->GetErrorCode(), 9u);
  ASSERT_FALSE(MemoryMapLines().empty());
  EXPECT_EQ(MemoryMapLines().back(), "Aborted Migration: The checksum for the file object failed.");
}

TEST_F(QuorFileStorageTest, VerifyReadsEachFileEntryAsItsRecord) {
  // Without checksums only the records themselves can tell a damaged entry.
  ASSERT_TRUE(Manager().SetBoolOption(option_names::kVerifyKYVFiles, false, true));
  WriteRecordFile();
  Bytes bytes = kyvfile_testing::ReadHostFile(Host());
  // The first 64 bytes of the record at 640 are overwritten, the place that the log line below
  // gives as 0x280.
  std::fill(bytes.begin() + kFirstEntry, bytes.begin() + kFirstEntry + 64, 0xFF);
  kyvfile_testing::WriteHostFile(Host(), bytes);
  QuorFileStorage storage(Parameters(true, ""));
  ASSERT_TRUE(storage.IsReady());
  EXPECT_FALSE(storage.Verify(nullptr));
  EXPECT_TRUE(storage.GetStatus()->IsCancelled());
  const std::vector<std::string> lines = MemoryMapLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Aborted Migration: The checksum failed. The KYV file is corrupt at: "
                      "0x0000000000000280"),
            lines.end());
}

TEST_F(QuorFileStorageTest, AFileWithoutChecksumsReadsWhileTheOptionAsksForThem) {
  ASSERT_TRUE(Manager().SetBoolOption(option_names::kVerifyKYVFiles, false, true));
  WriteRecordFile();
  // The option changes between writing and reading, so that it disagrees with the file; the opened
  // storage has to follow the file.
  ASSERT_TRUE(Manager().SetBoolOption(option_names::kVerifyKYVFiles, true, true));
  QuorFileStorage storage(Parameters(true, ""));
  ASSERT_TRUE(storage.Open());
  EXPECT_FALSE(storage.GetVerifyChecksums());
  KYVConstIteratorPtr entry =
      storage.GetFileCatalog()->Find(FilePath("C:\\notes.txt"), 1, false, false);
  ASSERT_TRUE(entry && entry->IsValid());
  ASSERT_TRUE(storage.SeekRecord(entry));
  Status status(0, 100);
  // Applying the record writes its content to C:\copy.txt. The cast fits because the entry comes
  // from the file catalog, whose entries are added here as FileKYV.
  EXPECT_TRUE(
      static_cast<FileRecord&>(*storage.GetFileRecord())
          .Apply(status, FilePath("C:\\copy.txt"), static_cast<const FileKYV&>(entry->Get())))
      << status.GetErrorCode();
  EXPECT_EQ(options_testing::ReadHostFile(options_testing::HostOf("C:\\copy.txt")), kData);
}

TEST_F(QuorFileStorageTest, TruncatedAndRandomFilesAreRefused) {
  WriteFile("");
  const Bytes written = kyvfile_testing::ReadHostFile(Host());
  // Forty bytes off the end leave the header and both blocks whole, while a cut at 500 falls
  // inside block B, which runs from 384 to 640.
  const Bytes cases[] = {
      Bytes(written.begin(), written.end() - 40),
      Bytes(written.begin(), written.begin() + 500),
      kyvfile_testing::Pattern(4000, 7),
      Bytes(),
  };
  for (const Bytes& bytes : cases) {
    kyvfile_testing::WriteHostFile(Host(), bytes);
    QuorFileStorage storage(Parameters(true, ""));
    // The refusal may come at construction or at Open; either counts. Verify then runs on the same
    // storage and has to fail too.
    EXPECT_FALSE(storage.IsReady() && storage.Open()) << bytes.size();
    EXPECT_FALSE(storage.Verify(nullptr)) << bytes.size();
  }
}

}  // namespace
