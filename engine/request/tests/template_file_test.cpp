/*
 * Pins the template file's layout on disk and how its objects are written, found and read back.
 * The fixture gives the tests a machine whose C: drive is a folder on the host, so the same file
 * can be used through TemplateFile and as raw bytes. Most tests write a small sample of one-word
 * objects, some then patch or cut its bytes, and a fresh TemplateFile opens the result. Objects
 * are reached through a table of file offsets, which is why one broken object need not harm the
 * others.
 */
#include "engine/request/template_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/request/template_file_media.h"
#include "engine/request/template_objects.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/win/error.h"
#include "platform/win/tests/test_machine.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr char kPath[] = "C:\\Templates\\My.qmt";

// An object of one 32-bit word; reading throws when told to, as a broken object does.
struct WordObject {
  win::DWORD value = 0;
  bool throws = false;
  // The returned object captures this, so the WordObject must outlive it. One callback serves both
  // directions, and the archive tells which is wanted.
  TObject Adaptor() {
    return TObject([this](mfc::CArchive& archive) {
      if (archive.IsStoring()) {
        archive << value;
        return;
      }
      archive >> value;
      // The exception comes after the word has been taken from the archive, so the object fails
      // when part of the file has already been consumed.
      if (throws)
        throw mfc::CArchiveException(mfc::CArchiveException::badSchema);
    });
  }
};

// The word of object `index`, or nothing when it cannot be read.
std::optional<win::DWORD> ReadWord(TemplateFile& file, int index, bool throws = false) {
  WordObject word{0, throws};
  TObject object = word.Adaptor();
  // ReadObject fills word through the adaptor. On failure its content is ignored, even if a value
  // had already been read.
  if (!file.ReadObject(index, object))
    return std::nullopt;
  return word.value;
}

// Appends the low byte first, as the file stores its words: 0x00030000 becomes 00 00 03 00.
void AppendWord(Bytes& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

class TemplateFileTest : public ::testing::Test {
 protected:
  // The host's path to the file that TemplateFile knows as kPath. The two must name the same
  // place.
  std::filesystem::path Host() const { return machine_.c() / "Templates" / "My.qmt"; }

  Bytes ReadBytes() const {
    std::ifstream in(Host(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void WriteBytes(const Bytes& bytes) const {
    std::filesystem::create_directories(Host().parent_path());
    // Opening for output cuts an existing file to nothing, so a shorter vector really leaves a
    // shorter file. The temporary stream closes at the end of the statement, before a test opens
    // the file again.
    std::ofstream(Host(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // One word object per (index, value), in that order.
  void WriteWords(std::initializer_list<std::pair<int, win::DWORD>> objects) {
    // OpenForWriting does not make missing folders, so the folder has to exist first.
    std::filesystem::create_directories(Host().parent_path());
    TemplateFile file(kPath, template_objects::kAllObjects);
    // A failed ASSERT leaves just this helper, and the calling test goes on with whatever file is
    // there.
    ASSERT_TRUE(file.OpenForWriting());
    for (const auto& [index, value] : objects) {
      WordObject word{value};
      TObject object = word.Adaptor();
      ASSERT_TRUE(file.WriteObject(index, object));
    }
    ASSERT_TRUE(file.Close());
  }

  // A template with object 3 = 0x11111111 and object 8 = 0x22222222.
  void WriteSample() {
    WriteWords(
        {{template_objects::kFileCatalog, 0x11111111}, {template_objects::kOptions, 0x22222222}});
  }

  win::testing::TestMachine machine_;
};

TEST_F(TemplateFileTest, WritesTheHeaderTableAndObjectsByteForByte) {
  WriteSample();
  Bytes expected;
  const std::string banner = "Talvora Systems VRNL Template File *************";
  expected.insert(expected.end(), banner.begin(), banner.end());
  AppendWord(expected, 0x00030000);
  AppendWord(expected, 0);
  // The banner takes 48 bytes and the version and flag words 8 more. Zeros fill bytes 56 to 79, so
  // that the second banner starts at 80 and ends at 128.
  expected.resize(80, 0);
  const std::string second = "XA XR XH XL XP XU XS XE XN XT ******************";
  expected.insert(expected.end(), second.begin(), second.end());
  // The table has 32 offsets of 4 bytes, from byte 128 to 256, where the first object starts.
  // Object 3 lies at 256 and object 8 four bytes later at 260; zero marks an absent object.
  for (int i = 0; i < 32; ++i)
    AppendWord(expected, i == 3 ? 256 : i == 8 ? 260 : 0);
  AppendWord(expected, 0x11111111);
  AppendWord(expected, 0x22222222);
  EXPECT_EQ(ReadBytes(), expected);
}

TEST_F(TemplateFileTest, ReadsTheObjectsItWrote) {
  WriteSample();
  TemplateFile file(kPath, template_objects::kAllObjects);
  ASSERT_TRUE(file.OpenForReading());
  // All objects were asked for, but the mask shrinks to those the table holds: bits 3 and 8, which
  // is 0x108.
  EXPECT_EQ(file.GetWanted(), (1u << 3) | (1u << 8));
  EXPECT_FALSE(file.HasObject(template_objects::kSystemTree));
  // Out of their order: each read seeks to its own place.
  EXPECT_EQ(ReadWord(file, template_objects::kOptions), 0x22222222u);
  EXPECT_EQ(ReadWord(file, template_objects::kFileCatalog), 0x11111111u);
  EXPECT_EQ(ReadWord(file, template_objects::kFilters), std::nullopt);
  // The table's indexes run from 0 to 31, so 32 is just past its end and must read as absent.
  EXPECT_FALSE(file.HasObject(32));
}

TEST_F(TemplateFileTest, ObjectsOutsideTheWantedMaskReadAsAbsent) {
  WriteSample();
  TemplateFile file(kPath, 1u << template_objects::kOptions);
  ASSERT_TRUE(file.OpenForReading());
  EXPECT_EQ(file.GetWanted(), 1u << template_objects::kOptions);
  // The file does hold this object, at 256, yet its entry reads as zero because the mask left it
  // out.
  EXPECT_EQ(file.GetEntry(template_objects::kFileCatalog), 0);
  EXPECT_FALSE(file.HasObject(template_objects::kFileCatalog));
  EXPECT_TRUE(file.HasObject(template_objects::kOptions));
}

TEST_F(TemplateFileTest, HeaderChecks) {
  struct Case {
    const char* name;
    std::size_t offset;
    std::uint32_t word;
    bool accepted;
  };
  // Each word is written over the sample at its offset: 48 is the version, 52 the flags, 0 and 80
  // the two banners. Version 0x00030001 still opens while 0x00030002 does not, and a changed
  // second banner does no harm.
  const Case cases[] = {
      {"newer readable version", 48, 0x00030001, true},
      {"older version", 48, 0x00020000, false},
      {"unknown newer version", 48, 0x00030002, false},
      {"a flag", 52, 1, false},
      {"other first banner", 0, 0x20202020, false},
      {"other second banner", 80, 0x20202020, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sample is written anew for each case, so that patches do not add up.
    WriteSample();
    Bytes bytes = ReadBytes();
    for (int i = 0; i < 4; ++i)
      bytes[c.offset + i] = static_cast<std::uint8_t>(c.word >> (8 * i));
    WriteBytes(bytes);
    TemplateFile file(kPath, template_objects::kAllObjects);
    EXPECT_EQ(file.OpenForReading(), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(file.GetError().GetError(), win::ERROR_INVALID_DATA);
    }
  }
}

TEST_F(TemplateFileTest, TruncatedFilesAreRefusedOrLoseOnlyTheCutObjects) {
  WriteSample();
  const Bytes whole = ReadBytes();
  // The sizes end in different parts: an empty file, one cut inside the second banner, and one cut
  // inside the table. At 200 bytes the entries of objects 3 and 8 are already complete, but the
  // file is refused all the same.
  for (std::size_t size : {std::size_t{0}, std::size_t{100}, std::size_t{200}}) {
    SCOPED_TRACE(size);
    WriteBytes(Bytes(whole.begin(), whole.begin() + size));
    TemplateFile file(kPath, template_objects::kAllObjects);
    EXPECT_FALSE(file.OpenForReading());
    EXPECT_EQ(file.GetError().GetError(), win::ERROR_INVALID_DATA);
  }
  // The last object cut short: the first still reads.
  WriteBytes(Bytes(whole.begin(), whole.end() - 2));
  TemplateFile file(kPath, template_objects::kAllObjects);
  ASSERT_TRUE(file.OpenForReading());
  // The file is now 262 bytes long, so the word at 260 has two of its four bytes. This read comes
  // first to show that its failure does not spoil the next.
  EXPECT_EQ(ReadWord(file, template_objects::kOptions), std::nullopt);
  EXPECT_EQ(ReadWord(file, template_objects::kFileCatalog), 0x11111111u);
}

TEST_F(TemplateFileTest, AThrowingObjectIsSkipped) {
  WriteSample();
  TemplateFile file(kPath, template_objects::kAllObjects);
  ASSERT_TRUE(file.OpenForReading());
  // ReadObject turns the exception into a plain false, and the same open file must then still give
  // the other object.
  EXPECT_EQ(ReadWord(file, template_objects::kFileCatalog, true), std::nullopt);
  EXPECT_EQ(ReadWord(file, template_objects::kOptions), 0x22222222u);
}

TEST_F(TemplateFileTest, AnObjectWrittenTwiceIsFoundAtBothPlaces) {
  WriteWords(
      {{template_objects::kApplicationOptions, 1}, {template_objects::kApplicationOptions, 2}});
  const Bytes bytes = ReadBytes();
  // 256 bytes of header and table plus two words: the second write adds a copy and does not
  // replace the first.
  ASSERT_EQ(bytes.size(), 264u);
  EXPECT_EQ(bytes[256], 1);
  EXPECT_EQ(bytes[260], 2);
  TemplateFile file(kPath, template_objects::kAllObjects);
  ASSERT_TRUE(file.OpenForReading());
  // The table has one entry per index, and the later write wins, so reading gives 2 and not 1.
  EXPECT_EQ(file.GetEntry(template_objects::kApplicationOptions), 260);
  EXPECT_EQ(ReadWord(file, template_objects::kApplicationOptions), 2u);
}

TEST_F(TemplateFileTest, OpenFailuresKeepTheSystemError) {
  TemplateFile missing("C:\\Nowhere\\None.qmt", template_objects::kAllObjects);
  EXPECT_FALSE(missing.OpenForReading());
  EXPECT_NE(missing.GetError().GetError(), 0u);
  // C:\Nowhere was not created on the test machine, so writing fails on the folder itself.
  TemplateFile unmakeable("C:\\Nowhere\\None.qmt", template_objects::kAllObjects);
  EXPECT_FALSE(unmakeable.OpenForWriting());
  EXPECT_EQ(unmakeable.GetError().GetError(), win::ERROR_PATH_NOT_FOUND);
}

}  // namespace
