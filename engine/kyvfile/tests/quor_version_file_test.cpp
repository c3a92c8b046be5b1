/*
 * Pins the byte layout and acceptance rules of KYVFileHeader, then checks how QuorVersionFile
 * writes, reads and verifies a file behind that 128-byte header. The fixture reaches one file by
 * two routes: kPath goes through the class under test, while Host() goes straight to the host file
 * system. That lets a test plant bytes of its own making and inspect exactly what the class
 * stored.
 */
#include "engine/kyvfile/quor_version_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/kyvfile/kyv_file_exception.h"
#include "engine/kyvfile/tests/store_bytes.h"
#include "platform/win/tests/test_machine.h"
#include "shared/crypto/check_sum.h"

namespace {

using kyvfile_testing::Bytes;

// As the KYV file storage creates its files: the checksum at close reads the data back.
constexpr win::UINT kCreate =
    mfc::CFile::modeCreate | mfc::CFile::modeReadWrite | mfc::CFile::typeBinary;

class QuorVersionFileTest : public ::testing::Test {
 protected:
  std::filesystem::path Host() const { return machine_.c() / "set.kyv"; }

  Bytes ReadHost() const { return kyvfile_testing::ReadHostFile(Host()); }
  void WriteHost(const Bytes& bytes) const { kyvfile_testing::WriteHostFile(Host(), bytes); }

  // A file written with the given flags and `data` behind the header.
  void WriteKyv(std::uint32_t flags, const std::string& data) {
    // Flags are set before Open because a created file keeps the object's header, while opening
    // for reading replaces it with the file's. A failing ASSERT_TRUE leaves only this helper, not
    // the test that called it.
    QuorVersionFile file;
    file.GetHeader().SetFlag(flags, true);
    ASSERT_TRUE(file.Open(kPath, kCreate));
    file.Write(data.data(), static_cast<win::UINT>(data.size()));
    file.Close();
  }

  static constexpr char kPath[] = "C:\\set.kyv";
  win::testing::TestMachine machine_;
};

TEST(KYVFileHeaderTest, NewHeaderBytesArePinned) {
  KYVFileHeader header;
  header.SetFlag(KYVFileHeader::HeaderFlagChecksum | KYVFileHeader::HeaderFlagUndo, true);
  header.SetChecksum(0x11223344);
  header.SetTableOfContentsOffset(0x0000000500060007ULL);
  // The banner takes 48 bytes, so the fields start at 48 (version), 52 (flags), 56 (checksum) and
  // 64 (table of contents), all little-endian. The closing banner starts at 96 and fills up to
  // 128.
  std::string expected = "Talvora Systems Varnell Tan File ***************";
  expected += std::string("\x05\x00\x03\x00", 4);                  // version
  expected += std::string("\x12\x00\x00\x00", 4);                  // flags
  expected += std::string("\x44\x33\x22\x11", 4);                  // checksum
  expected += std::string(4, '\0');                                // reserved
  expected += std::string("\x07\x00\x06\x00\x05\x00\x00\x00", 8);  // table of contents
  expected += std::string(24, '\0');                               // reserved
  expected += "XA XE XH XL XN XP XT ***********";
  ASSERT_EQ(expected.size(), KYVFileHeader::kSize);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.data()), KYVFileHeader::kSize),
            expected);

  header.SetFlag(KYVFileHeader::HeaderFlagUndo, false);
  // TestFlag is true if one of the asked bits is set: the checksum bit alone satisfies the pair.
  EXPECT_TRUE(header.TestFlag(KYVFileHeader::HeaderFlagChecksum | KYVFileHeader::HeaderFlagUndo));
  EXPECT_FALSE(header.TestFlag(KYVFileHeader::HeaderFlagUndo));
}

TEST(KYVFileHeaderTest, AcceptsKnownVersionsWithKnownFlagsOnly) {
  struct Case {
    std::uint32_t version;
    std::uint32_t flags;
    bool banner_intact;
    bool valid;
  };
  // 0x1F sets the five lowest flag bits, which are accepted together; 32 is the next bit up and is
  // refused, as is the top bit. A version must match exactly: 0x30006 fails though 0x30005 passes.
  const Case cases[] = {
      {0x30005, 0, true, true},   {0x30005, 0x1F, true, true},        {0x20510, 2, true, true},
      {0x10009, 0, true, false},  {0x20000, 0, true, false},          {0x30006, 0, true, false},
      {0x30005, 32, true, false}, {0x20510, 0x80000000, true, false}, {0x30005, 0, false, false},
  };
  for (const Case& c : cases) {
    KYVFileHeader header;
    header.SetVersion(c.version);
    header.SetFlag(c.flags, true);
    if (!c.banner_intact)
      header.data()[10] = 'x';
    EXPECT_EQ(KYVFileHeader::IsValid(&header), c.valid)
        << std::hex << c.version << " flags " << c.flags;
  }
  EXPECT_FALSE(KYVFileHeader::IsValid(nullptr));
}

TEST_F(QuorVersionFileTest, ChecksummedFileVerifiesUntilOneByteChanges) {
  std::string data(10000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<char>(i * 7 + 3);
  WriteKyv(KYVFileHeader::HeaderFlagChecksum, data);

  Bytes bytes = ReadHost();
  ASSERT_EQ(bytes.size(), KYVFileHeader::kSize + data.size());
  const std::uint32_t expected = CheckSum::Compute(data.data(), data.size(), 0);
  std::uint32_t stored = 0;
  std::memcpy(&stored, bytes.data() + 56, 4);
  EXPECT_EQ(stored, expected);

  {
    QuorVersionFile file;
    ASSERT_TRUE(file.Open(kPath, mfc::CFile::modeRead));
    EXPECT_TRUE(file.VerifyChecksum());
    // Verification leaves the position at the end of the file, 128 + 10000 = 10128, so a caller
    // must seek before reading data.
    EXPECT_EQ(file.GetPosition(), bytes.size());
  }
  // Flips one bit at file offset 5128. Header and length stay as they were, so Open still succeeds
  // and only the checksum can tell.
  bytes[KYVFileHeader::kSize + 5000] ^= 0x01;
  WriteHost(bytes);
  QuorVersionFile file;
  ASSERT_TRUE(file.Open(kPath, mfc::CFile::modeRead));
  EXPECT_FALSE(file.VerifyChecksum());
}

TEST_F(QuorVersionFileTest, OnlyCurrentVersionWithChecksumFlagIsVerified) {
  struct Case {
    std::uint32_t version;
    std::uint32_t flags;
    bool verifies;
  };
  const Case cases[] = {
      {KYVFileHeader::kVersion, KYVFileHeader::HeaderFlagChecksum, false},
      {KYVFileHeader::kPreviousVersion, KYVFileHeader::HeaderFlagChecksum, true},
      {KYVFileHeader::kVersion, 0, true},
  };
  for (const Case& c : cases) {
    KYVFileHeader header;
    header.SetVersion(c.version);
    header.SetFlag(c.flags, true);
    // A wrong sum for the five data bytes, as the first case proves. The other two return true
    // with it, so the previous version or a missing flag skips the comparison instead of failing
    // it.
    header.SetChecksum(0xBAD);
    Bytes bytes(header.data(), header.data() + KYVFileHeader::kSize);
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5});
    WriteHost(bytes);
    QuorVersionFile file;
    ASSERT_TRUE(file.Open(kPath, mfc::CFile::modeRead)) << std::hex << c.version;
    EXPECT_EQ(file.VerifyChecksum(), c.verifies) << std::hex << c.version << " " << c.flags;
  }
}

TEST_F(QuorVersionFileTest, HeaderOnlyFileHasTheChecksumOfNoBytes) {
  WriteKyv(KYVFileHeader::HeaderFlagChecksum, "");
  Bytes bytes = ReadHost();
  ASSERT_EQ(bytes.size(), KYVFileHeader::kSize);
  EXPECT_EQ(std::string(bytes.begin() + 56, bytes.begin() + 60), std::string(4, '\0'));
  QuorVersionFile file;
  ASSERT_TRUE(file.Open(kPath, mfc::CFile::modeRead));
  EXPECT_TRUE(file.VerifyChecksum());
}

TEST_F(QuorVersionFileTest, UnacceptableHeadersFailTheOpenWithCause15) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  auto header_with = [](std::uint32_t version, std::uint32_t flags) {
    KYVFileHeader header;
    header.SetVersion(version);
    header.SetFlag(flags, true);
    return Bytes(header.data(), header.data() + KYVFileHeader::kSize);
  };
  Bytes truncated = header_with(KYVFileHeader::kVersion, 0);
  // Cuts 28 of the 128 bytes. Banner, version and flags are still there, so the length alone must
  // cause the refusal.
  truncated.resize(100);
  const Case cases[] = {
      {"empty file", {}},
      {"earlier format", header_with(0x20000, 0)},
      {"unknown version", header_with(0x10009, 0)},
      {"flag 32", header_with(KYVFileHeader::kVersion, 32)},
      {"segmented file",
       header_with(KYVFileHeader::kVersion, KYVFileHeader::HeaderFlagMediaControl)},
      {"header cut short", truncated},
  };
  for (const Case& c : cases) {
    WriteHost(c.bytes);
    QuorVersionFile file;
    KYVFileException error;
    EXPECT_FALSE(file.Open(kPath, mfc::CFile::modeRead, &error)) << c.what;
    EXPECT_EQ(error.m_cause, KYVFileException::badKYVHeader) << c.what;
    // The header is refused after the underlying file was opened, and Open does not close it
    // again: a caller that gets false may still hold an open file.
    EXPECT_TRUE(file.IsOpen()) << c.what;
  }

  // A missing file keeps the cause of the file layer, so callers can tell it from a bad header.
  QuorVersionFile missing;
  KYVFileException error;
  EXPECT_FALSE(missing.Open("C:\\none.kyv", mfc::CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, mfc::CFileException::fileNotFound);
}

TEST_F(QuorVersionFileTest, ReadingTakesTheFilesHeader) {
  WriteKyv(KYVFileHeader::HeaderFlagAccountProfiles | KYVFileHeader::HeaderFlagUndo, "abc");
  QuorVersionFile file;
  ASSERT_TRUE(file.Open(kPath, mfc::CFile::modeRead));
  EXPECT_TRUE(file.GetHeader().TestFlag(KYVFileHeader::HeaderFlagAccountProfiles));
  EXPECT_TRUE(file.GetHeader().TestFlag(KYVFileHeader::HeaderFlagUndo));
  EXPECT_FALSE(file.GetHeader().TestFlag(KYVFileHeader::HeaderFlagChecksum));
  char data[8] = {};
  // Reading starts right behind the header, and a request for 8 bytes returns the 3 there are. The
  // zeroed buffer ends the string.
  EXPECT_EQ(file.Read(data, sizeof data), 3u);
  EXPECT_EQ(std::string(data), "abc");
}

TEST_F(QuorVersionFileTest, RawAccessNeitherReadsNorWritesAHeader) {
  WriteHost({'n', 'o', 't', ' ', 'k', 'y', 'v'});
  {
    QuorVersionFile file;
    ASSERT_TRUE(file.Open(kPath, QuorVersionFile::kRawAccess));
    // Position and logical end count from byte 0 here, and the object keeps its own header of the
    // current version.
    EXPECT_EQ(file.GetPosition(), 0u);
    EXPECT_EQ(file.GetLogicalEnd(), 7u);
    EXPECT_EQ(file.GetHeader().GetVersion(), KYVFileHeader::kVersion);
    // Setting the flag and closing must not put a checksum or a header into the seven bytes.
    file.GetHeader().SetFlag(KYVFileHeader::HeaderFlagChecksum, true);
    file.Close();
  }
  EXPECT_EQ(ReadHost(), (Bytes{'n', 'o', 't', ' ', 'k', 'y', 'v'}));
}

TEST_F(QuorVersionFileTest, SeekingPastTheEndExtendsTheFileAtOnce) {
  QuorVersionFile file;
  ASSERT_TRUE(file.Open(kPath, kCreate));
  EXPECT_EQ(file.GetPosition(), KYVFileHeader::kSize);
  EXPECT_EQ(file.Seek64(5000, mfc::CFile::begin), 5000u);
  // The end moves with the seek, before any write, and the host file has the new size while the
  // file is still open.
  EXPECT_EQ(file.GetLogicalEnd(), 5000u);
  EXPECT_EQ(std::filesystem::file_size(Host()), 5000u);

  EXPECT_EQ(file.Seek64(-4000, mfc::CFile::current), 1000u);
  char block[100];
  EXPECT_EQ(file.Read(block, sizeof block), 100u);
  EXPECT_EQ(file.GetPosition(), 1100u);
  EXPECT_EQ(file.GetLogicalEnd(), 5000u);

  // Starts 10 bytes before the end, so 10 of the 16 bytes overwrite and 6 extend: 4990 + 16 =
  // 5006.
  file.Seek64(4990, mfc::CFile::begin);
  file.Write("0123456789abcdef", 16);
  EXPECT_EQ(file.GetPosition(), 5006u);
  EXPECT_EQ(file.GetLogicalEnd(), 5006u);
  EXPECT_EQ(file.GetLength64(), 5006u);
  EXPECT_EQ(file.GetPosition(), 5006u);
}

}  // namespace
