/*
 * Exercises spanned KYV sets end to end: a set is written, reread and rewritten over swapped
 * disks, and the bytes left in the host folders are checked against the sizes worked out in the
 * constants. The fixture queues answers to the medium prompts before the call that raises them,
 * and an answer can change the folder behind drive E: as it is given. The last tests go below the
 * media control, to the volume access and the prompt dialogue on their own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/kyvfile/kyv_file_exception.h"
#include "engine/kyvfile/kyv_media_control.h"
#include "engine/kyvfile/quor_file_spanning.h"
#include "engine/kyvfile/quor_version_file.h"
#include "engine/kyvfile/segment_group.h"
#include "engine/kyvfile/tests/store_bytes.h"
#include "engine/kyvfile/vrnl_spanning_ui.h"
#include "platform/win/volumes.h"
#include "shared/files/volume_access.h"
#include "shared/ui/tests/ui_fixture.h"

namespace {

using kyvfile_testing::Bytes;
using kyvfile_testing::Long;
using kyvfile_testing::Pattern;
using kyvfile_testing::ReadHostFile;
using kyvfile_testing::Word;
namespace fs = std::filesystem;

constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};
constexpr win::UINT kCreate = mfc::CFile::modeCreate | mfc::CFile::modeReadWrite;
// Bytes in front of the header on medium 1 only: its fields are read from offset 128, those of
// media 2 and 3 from offset 0.
constexpr std::size_t kPrefix = 128;
// Each disk of the removable drive takes 40000 bytes; the spanning access keeps 1024 back.
constexpr std::uint64_t kDiskSize = 40000;
// What is left for data on a full medium: 40000 - 1024 - 128 - 191 - 166 - 174 = 38317 bytes on
// medium 1, and 38445 on medium 2, which has no prefix. A change to the bytes around the data has
// to be carried into both sums.
constexpr std::size_t kMedium1Data = kDiskSize - 1024 - kPrefix - 191 - 166 - 174;
constexpr std::size_t kMedium2Data = kDiskSize - 1024 - 191 - 166 - 174;
constexpr std::size_t kSetData = 90000;
// The stream ends in a size table with one 8-byte entry for each of the three media, so it is 24
// bytes longer than the data: 90024.
constexpr std::size_t kSetStream = kSetData + 3 * 8;

// A sample machine whose removable drive E: takes disks of 40000 bytes, kept in the folders
// disk1, disk2 ... of the machine; the test swaps them when the medium prompts ask for them.
class SpanningTest : public EngineUiTest {
 protected:
  static constexpr char kSet[] = "E:\\set.kyv";

  void SetUp() override {
    EngineUiTest::SetUp();
    AddDrive('E', "removable", "FAT32", kDiskSize, "disk1");
  }

  fs::path Disk(int n) const { return machine_->root() / ("disk" + std::to_string(n)); }

  // Adds drive `letter` to the sample machine with the machine tool, as a user would.
  void AddDrive(char letter,
                const char* type,
                const char* file_system,
                std::optional<std::uint64_t> free_limit,
                const std::string& folder) {
    std::string command = std::string(VRNL_BINARY_DIR "/bin/winmachine drive '") +
                          machine_->root().string() + "' " + letter + ": --target " + folder +
                          " --type " + type + " --fs " + file_system;
    if (free_limit)
      command += " --free-limit " + std::to_string(*free_limit);
    // A fatal assertion leaves only this helper, so the calling test would run on without its
    // drive; the command is printed to show what failed.
    ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0) << command;
  }

  // The next prompt containing `text` is answered with `answer` after disk `disk` went in.
  void SwapOnPrompt(const std::string& text, int disk, int answer = win::IDOK) {
    fs::create_directories(Disk(disk));
    const fs::path folder = Disk(disk);
    ui::Responder::Instance().AnswerNextBox(text, answer, [folder, disk] {
      win::EjectMedium('E');
      win::InsertMedium('E', folder, "DISK" + std::to_string(disk), 0x1000u + disk);
    });
  }

  std::vector<std::string> PromptTexts() const {
    std::vector<std::string> texts;
    for (const ui::ShownWindow& shown : ui::Responder::Instance().Shown())
      texts.push_back(shown.text);
    return texts;
  }

  // 90000 bytes over three disks; disk 1 is back in the drive at the end.
  Bytes WriteThreeMediaSet() {
    SwapOnPrompt("Insert disk: 2 ", 2);
    SwapOnPrompt("Insert disk: 3 ", 3);
    SwapOnPrompt("Insert spanned disk: 1", 1);
    const Bytes data = Pattern(kSetData, 1);
    KYVMediaControl control(true, kNoLimit);
    EXPECT_TRUE(control.Open(kSet, kCreate));
    control.Write(data.data(), static_cast<win::UINT>(data.size()));
    control.Close();
    return data;
  }

  Bytes ReadAll(KYVMediaControl& control) {
    // Twice the set's stream is more than any test here reads, so the count returned by Read shows
    // a stream that is too long as well as one that is too short.
    Bytes read(2 * kSetStream);
    read.resize(control.Read(read.data(), static_cast<win::UINT>(read.size())));
    return read;
  }
};

TEST_F(SpanningTest, ThreeMediaSetIsNamedNumberedAndReadAcross) {
  const Bytes data = WriteThreeMediaSet();
  EXPECT_EQ(PromptTexts(), (std::vector<std::string>{
                               "Insert disk: 2 (minimum free space required: 5 Kb)",
                               "Insert disk: 3 (minimum free space required: 5 Kb)",
                               "Insert spanned disk: 1",
                           }));
  const Bytes m1 = ReadHostFile(Disk(1) / "set.kyv");
  const Bytes m2 = ReadHostFile(Disk(2) / "set.kyv002.skyv");
  const Bytes m3 = ReadHostFile(Disk(3) / "set.kyv003.skyv");
  ASSERT_EQ(m1.size(), kDiskSize - 1024);
  ASSERT_EQ(m2.size(), kDiskSize - 1024);
  const std::size_t g1 = kPrefix;
  // Medium, next medium, media in the set, and the segment numbers running on.
  EXPECT_EQ(Word(m1, g1), 1u);
  EXPECT_EQ(Word(m1, g1 + 4), 2u);
  EXPECT_EQ(Word(m1, g1 + 8), 3u);
  EXPECT_EQ(Word(m2, 0), 2u);
  EXPECT_EQ(Word(m2, 4), 3u);
  // The number of media stands on the first and the last medium; the one in the middle keeps 0.
  EXPECT_EQ(Word(m2, 8), 0u);
  // The words at 16 and 20 hold the first and last segment numbers of a medium, so the first on
  // one medium is one above the last on the medium before.
  EXPECT_EQ(Word(m2, 16), Word(m1, g1 + 20) + 1);
  EXPECT_EQ(Word(m3, 0), 3u);
  EXPECT_EQ(Word(m3, 4), 0u);
  EXPECT_EQ(Word(m3, 8), 3u);
  EXPECT_EQ(Word(m3, 16), Word(m2, 20) + 1);
  EXPECT_EQ(Long(m1, g1 + 32), kMedium1Data);
  EXPECT_EQ(Long(m2, 32), kMedium2Data);
  // Medium 3 takes the rest: 90024 - 38317 - 38445 = 13262 bytes, of which the last 24 are the
  // size table, so its header places the table at 13238.
  const std::uint64_t m3_data = kSetStream - kMedium1Data - kMedium2Data;
  EXPECT_EQ(Long(m3, 32), m3_data);
  // The size table: the last 24 bytes of the stream, where medium 3's header says.
  EXPECT_EQ(Long(m3, 40), m3_data - 24);
  EXPECT_EQ(Word(m3, 48), 1u);
  // The entries stand in the order of the media, and the last one counts the table itself: 38317 +
  // 38445 + 13262 = 90024.
  EXPECT_EQ(Long(m3, m3.size() - 24), kMedium1Data);
  EXPECT_EQ(Long(m3, m3.size() - 16), kMedium2Data);
  EXPECT_EQ(Long(m3, m3.size() - 8), m3_data);
  EXPECT_EQ(Word(m1, g1 + 48), 0u);

  ui::Responder::Instance().Reset();
  SwapOnPrompt("Insert spanned disk: 2", 2);
  SwapOnPrompt("Insert spanned disk: 3", 3);
  KYVMediaControl control(true, kNoLimit);
  ASSERT_TRUE(control.Open(kSet, mfc::CFile::modeRead));
  const Bytes read = ReadAll(control);
  ASSERT_EQ(read.size(), kSetStream);
  // Only the first 90000 bytes are compared; the 24 after them are the size table, which Read
  // hands out like data.
  EXPECT_TRUE(std::equal(data.begin(), data.end(), read.begin()));
  EXPECT_EQ(control.GetLength64(), kSetStream);
  EXPECT_EQ(PromptTexts(),
            (std::vector<std::string>{"Insert spanned disk: 2", "Insert spanned disk: 3"}));
  control.Close();
}

TEST_F(SpanningTest, SeekToLengthAndRewritingLastMediumFinishesSetAgain) {
  const Bytes data = WriteThreeMediaSet();
  ui::Responder::Instance().Reset();
  const Bytes patch = Pattern(5000, 9);
  {
    // One queued answer serves one prompt, so two trips to disk 3 and back take two pairs. The
    // last puts disk 1 back in the drive, where the reading below starts.
    SwapOnPrompt("Insert spanned disk: 3", 3);
    SwapOnPrompt("Insert spanned disk: 1", 1);
    SwapOnPrompt("Insert spanned disk: 3", 3);
    SwapOnPrompt("Insert spanned disk: 1", 1);
    KYVMediaControl control(true, kNoLimit);
    ASSERT_TRUE(control.Open(kSet, mfc::CFile::modeReadWrite));
    // The length counts the size table; the end is reached on the last disk.
    EXPECT_EQ(control.GetLength64(), kSetStream);
    EXPECT_EQ(control.Seek64(kSetStream, mfc::CFile::begin), kSetStream);
    EXPECT_EQ(control.GetPosition(), kSetStream);
    Bytes past(8);
    EXPECT_EQ(control.Read(past.data(), 8), 0u);
    // Over the old size table and past it.
    ASSERT_EQ(control.Seek64(kSetData, mfc::CFile::begin), kSetData);
    // Position 90000 is byte 13238 of medium 3, where the old table begins: the 5000 bytes cover
    // its 24 and go on 4976 past it, so a new table has to be written behind them.
    control.Write(patch.data(), static_cast<win::UINT>(patch.size()));
    control.Close();
  }
  const Bytes m3 = ReadHostFile(Disk(3) / "set.kyv003.skyv");
  // 90000 + 5000 + 24 - 38317 - 38445 = 18262 bytes, which still fit on disk 3, so the set stays
  // at three media.
  const std::uint64_t m3_data = kSetData + patch.size() + 24 - kMedium1Data - kMedium2Data;
  EXPECT_EQ(Long(m3, 32), m3_data);
  EXPECT_EQ(Long(m3, 40), m3_data - 24);
  EXPECT_EQ(Long(m3, m3.size() - 8), m3_data);
  EXPECT_EQ(Word(m3, 8), 3u);

  ui::Responder::Instance().Reset();
  SwapOnPrompt("Insert spanned disk: 2", 2);
  SwapOnPrompt("Insert spanned disk: 3", 3);
  KYVMediaControl control(true, kNoLimit);
  ASSERT_TRUE(control.Open(kSet, mfc::CFile::modeRead));
  Bytes expected = data;
  expected.insert(expected.end(), patch.begin(), patch.end());
  Bytes read = ReadAll(control);
  ASSERT_EQ(read.size(), expected.size() + 24);
  read.resize(expected.size());
  EXPECT_EQ(read, expected);
  control.Close();
}

TEST_F(SpanningTest, CancelAtPromptEndsWritingWithSeekError) {
  SwapOnPrompt("Insert disk: 2 ", 2, win::IDCANCEL);
  const Bytes data = Pattern(kSetData, 3);
  KYVMediaControl control(false, kNoLimit);
  ASSERT_TRUE(control.Open(kSet, kCreate));
  try {
    control.Write(data.data(), static_cast<win::UINT>(data.size()));
    ADD_FAILURE() << "the write went on without a disk";
  } catch (const mfc::CFileException& e) {
    EXPECT_EQ(e.m_cause, mfc::CFileException::badSeek);
    EXPECT_EQ(e.m_lOsError, SegmentGroup::kMediumRefused);
    EXPECT_EQ(e.m_strFileName, "E:\\set.kyv002.skyv");
  }
  // Disk 2 did go into the drive before the cancel, so the missing file shows that the refusal,
  // not the lack of a disk, kept the medium from being made.
  EXPECT_FALSE(fs::exists(Disk(2) / "set.kyv002.skyv"));
  control.Abort();
}

TEST_F(SpanningTest, PlainKyvFileIsRefusedWithCause15) {
  {
    QuorVersionFile plain;
    ASSERT_TRUE(plain.Open("C:\\plain.kyv", kCreate));
    plain.Write("data", 4);
    plain.Close();
  }
  KYVMediaControl control(false, kNoLimit);
  KYVFileException error;
  EXPECT_FALSE(control.Open("C:\\plain.kyv", mfc::CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, KYVFileException::badKYVHeader);
  EXPECT_FALSE(control.IsOpen());
}

TEST_F(SpanningTest, DiskFullOnFixedDriveIsReportedNotSpanned) {
  // 50000 bytes are too few for the 100000 written, and a fixed drive has no other disk to offer,
  // so the write must fail instead of starting medium 2.
  AddDrive('F', "fixed", "NTFS", 50000, "fixed");
  const Bytes data = Pattern(100000, 5);
  KYVMediaControl control(false, kNoLimit);
  ASSERT_TRUE(control.Open("F:\\set.kyv", kCreate));
  try {
    control.Write(data.data(), static_cast<win::UINT>(data.size()));
    ADD_FAILURE() << "a full fixed drive took the write";
  } catch (const mfc::CFileException& e) {
    EXPECT_EQ(e.m_cause, mfc::CFileException::diskFull);
    EXPECT_EQ(e.m_lOsError, 112);
  }
  control.Abort();
  EXPECT_FALSE(fs::exists(machine_->root() / "fixed" / "set.kyv002.skyv"));
  EXPECT_TRUE(ui::Responder::Instance().Shown().empty());
}

TEST_F(SpanningTest, RemovableWritesAreTrimmedToTheFreeSpace) {
  constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;
  struct Case {
    char letter;
    const char* file_system;
    std::uint64_t free_space;
    win::UINT length;
    win::UINT written;
    int type;
  };
  // Free space less 1024 caps a write: 60000 - 1024 = 58976 of the 100000 bytes on A:. On G: the
  // low 32 bits alone would hold 1074, which leaves 50, so all 1000 bytes go through only when the
  // upper bits count too.
  const Case cases[] = {
      // A floppy keeps 1024 bytes back.
      {'A', "FAT12", 60000, 100000, 58976, VolumeAccess::kFloppy},
      // All 64 bits of the free space count, not only the low 32.
      {'G', "FAT32", kFourGiB + 1024 + 50, 1000, 1000, VolumeAccess::kRemovable},
  };
  for (const Case& c : cases) {
    AddDrive(c.letter, "removable", c.file_system, c.free_space, std::string("media_") + c.letter);
    QuorFileSpanning access;
    const std::string path = std::string(1, c.letter) + ":\\part.bin";
    ASSERT_TRUE(access.Open(path, kCreate, nullptr));
    EXPECT_EQ(access.GetVolumeType(), c.type);
    const Bytes data(c.length, 0x5A);
    EXPECT_EQ(access.Write(data.data(), c.length), c.written) << c.letter;
    access.Close();
  }
}

TEST_F(SpanningTest, MediumNamesAndPromptsOnlyForRemovableMedia) {
  VRNLSpanningUI dialogue;
  dialogue.SetBasePath("E:\\save\\m.kyv");
  EXPECT_EQ(dialogue.GetMediumName(1), "E:\\save\\m.kyv");
  EXPECT_EQ(dialogue.GetMediumName(3), "E:\\save\\m.kyv003.skyv");
  EXPECT_EQ(dialogue.GetMediumName(1000), "E:\\save\\m.kyv1000.skyv");

  // An existing file gives the base path the name the folder lists.
  machine_->WriteFile(machine_->c() / "Saved.KYV", "x");
  dialogue.SetBasePath("C:\\saved.kyv");
  EXPECT_EQ(dialogue.GetMediumName(1), "C:\\Saved.KYV");
  // A fixed disk is never prompted for, whether the medium is there or not.
  EXPECT_TRUE(dialogue.AskForMedium(1, true, false));
  EXPECT_TRUE(dialogue.AskForMedium(2, true, false));

  // A present medium on a removable disk is taken without a prompt; a missing one is asked for.
  fs::create_directories(Disk(1));
  std::ofstream(Disk(1) / "m.kyv002.skyv") << "medium";
  // No m.kyv exists on the disk, so the base path stays as given and medium 2 becomes
  // E:\m.kyv002.skyv, the file just made.
  dialogue.SetBasePath("E:\\m.kyv");
  EXPECT_TRUE(dialogue.AskForMedium(2, true, false));
  EXPECT_TRUE(ui::Responder::Instance().Shown().empty());
  // Cancel ends the asking; after OK with medium 3 still missing the prompt would come up again.
  ui::Responder::Instance().AnswerNextBox("Insert spanned disk: 3", win::IDCANCEL);
  EXPECT_FALSE(dialogue.AskForMedium(3, true, false));
  EXPECT_EQ(PromptTexts(), std::vector<std::string>{"Insert spanned disk: 3"});
}

}  // namespace
