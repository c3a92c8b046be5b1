/*
 * Checks the bytes that Record() writes for files and folders, and how it applies, verifies or
 * refuses items read back. Header and StoredFile assemble whole items from the small Put
 * functions; the tests compare them with the storage's data, or hold them there and run Apply or
 * Verify on them. The storage and its status are shared by all cases of a test, so the loops set
 * the checksum, compression and error state each case depends on. The last test needs no storage
 * and covers which format a list selects for a record.
 */
#include "engine/files/file_format.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/files/file_format_list.h"
#include "engine/files/known_file_format.h"
#include "engine/files/tests/file_data_support.h"

namespace {

using file_data_testing::Bytes;
using file_data_testing::Exists;
using file_data_testing::FileRecordOf;
using file_data_testing::FolderRecordOf;
using file_data_testing::ReadMachineFile;
using file_data_testing::WriteMachineFile;

// Low byte first whatever the host's byte order, so 0x12345678 becomes 78 56 34 12. PutQuad keeps
// that order by putting the low word first.
void PutWord(Bytes& bytes, std::uint32_t word) {
  for (int i = 0; i < 4; ++i)
    bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
}

void PutQuad(Bytes& bytes, std::uint64_t quad) {
  PutWord(bytes, static_cast<std::uint32_t>(quad));
  PutWord(bytes, static_cast<std::uint32_t>(quad >> 32));
}

void PutText(Bytes& bytes, const std::string& text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}

// Attributes, the three times and an empty extension block.
Bytes Header(std::uint32_t attributes) {
  Bytes bytes;
  PutWord(bytes, attributes);
  PutQuad(bytes, file_data_testing::kCreation);
  PutQuad(bytes, file_data_testing::kLastWrite);
  PutQuad(bytes, file_data_testing::kLastAccess);
  PutWord(bytes, 0);
  return bytes;
}

// A stored file of one main stream with `contents`, under the given tags.
Bytes StoredFile(const std::string& format_tag,
                 std::uint32_t compression_tag,
                 const std::string& contents) {
  // The header takes 4 + 3 * 8 + 4 = 32 bytes. That puts the format tag at 32, the compression tag
  // at 36, the stream count at 40, the name length at 44, the name at 48, the size at 49 and the
  // contents at 57.
  Bytes bytes = Header(0x20);
  PutText(bytes, format_tag);
  PutWord(bytes, compression_tag);
  PutWord(bytes, 1);
  // The length counts the terminating null, so the main stream's empty name has length 1 and is a
  // single zero byte.
  PutWord(bytes, 1);
  bytes.push_back(0);
  PutQuad(bytes, contents.size());
  PutText(bytes, contents);
  return bytes;
}

class FileFormatTest : public file_data_testing::FileDataTest {};

TEST_F(FileFormatTest, StoredBytesArePinned) {
  WriteMachineFile("C:\\Data\\three.txt", "abc");
  WriteMachineFile("C:\\Data\\empty.txt", "");
  ASSERT_TRUE(CreateFolderPath("C:\\Data\\Folder"));
  // The checksum is a last word after the streams. An empty file still gets one, of zero, while a
  // folder gets none even with checksums on.
  struct Case {
    const char* name;
    FileKYV record;
    bool checksums;
    const char* tail;  // what follows the header, as hex pairs
  } cases[] = {
      {"three.txt", FileRecordOf("three.txt", 3, 0x20), false,
       "66696c65 00000000 01000000 0100000000 0300000000000000 616263"},
      {"three.txt", FileRecordOf("three.txt", 3, 0x20), true,
       "66696c65 00000000 01000000 0100000000 0300000000000000 616263 c6c4c200"},
      {"empty.txt", FileRecordOf("empty.txt", 0, 0x20), true,
       "66696c65 00000000 01000000 0100000000 0000000000000000 00000000"},
      {"Folder", FolderRecordOf("Folder"), true, "666c6472 00000000 00000000"},
  };
  for (auto& test : cases) {
    SCOPED_TRACE(std::string(test.name) + (test.checksums ? " with checksums" : ""));
    // Each case needs a fresh storage, since the comparison below takes in all of its data.
    ASSERT_TRUE(storage_.Create());
    storage_.SetVerifyChecksums(test.checksums);
    // Usage 1 allows compression, yet the expected compression tags stay 0 because these contents
    // are far below 4096 bytes.
    storage_.SetCompressionUsage(1);
    ASSERT_TRUE(Record().Store(StorageStatus(), FilePath(std::string("C:\\Data\\") + test.name),
                               test.record));
    Bytes expected = Header(test.record.GetAttributes());
    const std::string tail = test.tail;
    for (std::size_t at = 0; at < tail.size();) {
      if (tail[at] == ' ') {
        ++at;
        continue;
      }
      expected.push_back(static_cast<std::uint8_t>(std::stoul(tail.substr(at, 2), nullptr, 16)));
      at += 2;
    }
    EXPECT_EQ(storage_.GetData(), expected);
  }
}

TEST_F(FileFormatTest, CompressionIsChosenBySizeAndUsage) {
  const std::uint32_t kImploded = FileFormat::kImplodedTag;
  // Usage 0 leaves contents raw and usage 1 compresses them from 4096 bytes up. At usage 2 the
  // contents decide: of two sources of 20000 bytes, the sample text is compressed and the noise is
  // not.
  struct Case {
    const char* name;
    std::string contents;
    std::int32_t usage;
    std::uint32_t compression_tag;
  } cases[] = {
      {"below the smallest size", file_data_testing::SampleText(4095), 1, 0},
      {"usage 1 compresses", file_data_testing::SampleText(4096), 1, kImploded},
      {"usage 0 never does", file_data_testing::SampleText(8192), 0, 0},
      {"a trial that pays", file_data_testing::SampleText(20000), 2, kImploded},
      {"a trial that does not", file_data_testing::NoiseBytes(20000), 2, 0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    WriteMachineFile("C:\\Data\\source.bin", test.contents);
    const FileKYV record = FileRecordOf("source.bin", test.contents.size(), 0x20);
    storage_.SetCompressionUsage(test.usage);
    StoreAlone("C:\\Data\\source.bin", record);
    const Bytes stored = storage_.GetData();
    ASSERT_GE(stored.size(), 40u);
    std::uint32_t compression_tag = 0;
    // Reads bytes 39 down to 36, shifting left each time, which undoes PutWord's order.
    for (int i = 3; i >= 0; --i)
      compression_tag = compression_tag << 8 | stored[36 + i];
    EXPECT_EQ(compression_tag, test.compression_tag);
    // A raw item can be predicted to the byte. A compressed one only has to be smaller, header
    // included, than the contents alone.
    if (test.compression_tag == 0) {
      EXPECT_EQ(stored, StoredFile("file", 0, test.contents));
    } else {
      EXPECT_LT(stored.size(), test.contents.size());
    }
    ASSERT_TRUE(Record().Apply(StorageStatus(), FilePath("C:\\Out\\copy.bin"), record));
    EXPECT_TRUE(ReadMachineFile("C:\\Out\\copy.bin") == test.contents);
  }
}

TEST_F(FileFormatTest, MalformedItemsFailWithInvalidDataAndWriteNothing) {
  // Builds an item of `count` one-byte streams, the first called `first_name` and the others s1,
  // s2 and so on. An empty first name makes that one the main stream, so a count of 2 gives the
  // main stream and s1.
  auto streams = [](std::uint32_t count, const std::string& first_name) {
    Bytes bytes = Header(0x20);
    PutText(bytes, "file");
    PutWord(bytes, 0);
    PutWord(bytes, count);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::string name = i == 0 ? first_name : "s" + std::to_string(i);
      // With the null counted, the name of 261 letters has a length of 262.
      PutWord(bytes, static_cast<std::uint32_t>(name.size() + 1));
      PutText(bytes, name);
      bytes.push_back(0);
      PutQuad(bytes, 1);
      bytes.push_back('x');
    }
    return bytes;
  };
  Bytes bad_checksum = StoredFile("file", 0, "abc");
  PutWord(bad_checksum, 0x12345678);
  struct Case {
    const char* name;
    Bytes stored;
    bool checksums;
  } cases[] = {
      {"a shortcut item given to the default format", StoredFile("lnk0", 0, "abc"), false},
      {"an unknown compression tag", StoredFile("file", 7, "abc"), false},
      {"257 streams", streams(257, ""), false},
      {"a name over 261 bytes", streams(1, std::string(261, 'n')), false},
      {"a name with a separator", streams(2, "..\\..\\evil.txt"), false},
      {"a name with a colon", streams(2, "a:b"), false},
      {"a name with dots", streams(2, "..evil"), false},
      {"a checksum that differs", bad_checksum, true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    storage_.SetVerifyChecksums(test.checksums);
    HoldAlone(test.stored);
    // Cleared so that the ERROR_INVALID_DATA expected below comes from this case and not from the
    // one before.
    StorageStatus().SetErrorCode(0);
    EXPECT_FALSE(Record().Apply(StorageStatus(), FilePath("C:\\Out\\bad.txt"),
                                FileRecordOf("bad.txt", 3, 0x20)));
    EXPECT_FALSE(Exists("C:\\Out\\bad.txt"));
    EXPECT_FALSE(Exists("C:\\evil.txt"));
    EXPECT_EQ(StorageStatus().GetErrorCode(), win::ERROR_INVALID_DATA);
    EXPECT_TRUE(StorageStatus().IsCancelled());
    // The refusal has cancelled the shared status, which must not carry over into the next case.
    StorageStatus().SetCancelled(false);
    // The last case turns checksums on, but the item of 256 streams after the loop carries none.
    storage_.SetVerifyChecksums(false);
  }
  // 256 streams are taken: the main one and 255 named ones.
  HoldAlone(streams(256, ""));
  ASSERT_TRUE(Record().Apply(StorageStatus(), FilePath("C:\\Out\\many.txt"),
                             FileRecordOf("many.txt", 1, 0x20)));
  EXPECT_EQ(ReadMachineFile("C:\\Out\\many.txt"), "x");
  EXPECT_EQ(ReadMachineFile("C:\\Out\\many.txt:s255"), "x");
}

TEST_F(FileFormatTest, ApplyWritesContentsAndTimesThenAttributes) {
  WriteMachineFile("C:\\Data\\secret.txt", "hidden words");
  // 0x23 is read-only, hidden and archive. Such attributes have to be set last, because Windows
  // refuses to open a read-only file for writing.
  const FileKYV record = FileRecordOf("secret.txt", 12, 0x23);
  StoreAlone("C:\\Data\\secret.txt", record);
  ASSERT_TRUE(Record().Apply(StorageStatus(), FilePath("C:\\Out\\secret.txt"), record));
  EXPECT_EQ(ReadMachineFile("C:\\Out\\secret.txt"), "hidden words");
  EXPECT_EQ(win::GetFileAttributes("C:\\Out\\secret.txt"), 0x23u);
  win::WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(win::GetFileAttributesEx("C:\\Out\\secret.txt", win::GetFileExInfoStandard, &data));
  EXPECT_EQ(win::FileTimeValue(data.ftCreationTime), file_data_testing::kCreation);
  EXPECT_EQ(win::FileTimeValue(data.ftLastWriteTime), file_data_testing::kLastWrite);

  // A folder whose parents are missing.
  ASSERT_TRUE(CreateFolderPath("C:\\Data\\Folder"));
  StoreAlone("C:\\Data\\Folder", FolderRecordOf("Folder"));
  ASSERT_TRUE(
      Record().Apply(StorageStatus(), FilePath("C:\\Deep\\Er\\Folder"), FolderRecordOf("Folder")));
  EXPECT_EQ(win::GetFileAttributes("C:\\Deep\\Er\\Folder"), 0x10u);

  // A named stream lands beside the file.
  Bytes zoned = StoredFile("file", 0, "main");
  // Byte 40 is the low byte of the stream count, so the item now announces two streams. The second
  // is appended right behind the contents of the first.
  zoned[40] = 2;
  PutWord(zoned, 5);
  PutText(zoned, "Zone");
  zoned.push_back(0);
  PutQuad(zoned, 3);
  PutText(zoned, "[Z]");
  HoldAlone(zoned);
  ASSERT_TRUE(
      Record().Apply(StorageStatus(), FilePath("C:\\dir\\f.txt"), FileRecordOf("f.txt", 4, 0x20)));
  EXPECT_EQ(ReadMachineFile("C:\\dir\\f.txt"), "main");
  EXPECT_EQ(ReadMachineFile("C:\\dir\\f.txt:Zone"), "[Z]");
}

TEST_F(FileFormatTest, VerifyReadsEveryKindThroughAndComparesChecksums) {
  storage_.SetVerifyChecksums(true);
  WriteMachineFile("C:\\Data\\a.txt", file_data_testing::SampleText(10000));
  storage_.SetCompressionUsage(1);
  StoreAlone("C:\\Data\\a.txt", FileRecordOf("a.txt", 10000, 0x20));
  EXPECT_TRUE(Record().Verify(StorageStatus(), true));

  // A folder item ends after its stream count of 0, so it passes with checksums on although it has
  // none.
  Bytes folder = Header(0x10);
  PutText(folder, "fldr");
  PutWord(folder, 0);
  PutWord(folder, 0);
  HoldAlone(folder);
  EXPECT_TRUE(Record().Verify(StorageStatus(), true));

  Bytes wrong = StoredFile("file", 0, "abc");
  PutWord(wrong, 1);
  HoldAlone(wrong);
  // The second argument decides whether a differing checksum counts: with false the wrong word is
  // passed over, with true the same item fails once the storage is reopened.
  EXPECT_TRUE(Record().Verify(StorageStatus(), false));
  ASSERT_TRUE(storage_.Reopen());
  EXPECT_FALSE(Record().Verify(StorageStatus(), true));
}

TEST_F(FileFormatTest, TheUncompressableListAddsOneFormatPerNewExtension) {
  // Behind the two shortcut formats, which "lnk" and "url" already reach.
  FileFormatList list("zip|CAB|jp*||.|lnk|URL");
  // Five is the two shortcut formats plus zip, cab and jp*. The empty entry, the lone dot, lnk and
  // URL add nothing.
  ASSERT_EQ(list.GetFormats().size(), 5u);
  const char* patterns[] = {"zip", "cab", "jp*"};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto* known = dynamic_cast<const KnownFileFormat*>(list.GetFormats()[i + 2].get());
    ASSERT_NE(known, nullptr);
    EXPECT_EQ(known->GetExtension().GetPattern(), patterns[i]);
    EXPECT_FALSE(known->IsCompressible());
    EXPECT_TRUE(known->RestoresAttributes());
  }
  EXPECT_EQ(&list.Select(FileRecordOf("photo.JPEG", 1, 0)), list.GetFormats()[4].get());
  EXPECT_EQ(&list.Select(FileRecordOf("notes.txt", 1, 0)), &list.GetDefaultFormat());
  // Being a folder outweighs the name, which as a file's would fit jp*.
  EXPECT_EQ(&list.Select(FolderRecordOf("photo.jpeg")), &list.GetFolderFormat());
  // ZIP is already covered by zip, but z* reaches further and gets its own format, so the count is
  // 2 + 2.
  EXPECT_EQ(FileFormatList("zip|ZIP|z*").GetFormats().size(), 4u);
}

}  // namespace
