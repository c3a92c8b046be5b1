#include "engine/kyvfile/self_extractor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/kyvfile/quor_file.h"
#include "engine/kyvfile/self_extractor_table_of_contents.h"
#include "engine/kyvfile/tests/store_bytes.h"
#include "engine/kyvfile/tests/test_self_extracting_file.h"
#include "platform/machine/drive_table.h"
#include "platform/mfc/exception.h"
#include "platform/win/tests/test_machine.h"
#include "shared/paths/confined_path.h"

namespace {

using kyvfile_testing::Bytes;
using kyvfile_testing::Word;

constexpr win::UINT kCreate =
    mfc::CFile::modeCreate | mfc::CFile::modeReadWrite | mfc::CFile::typeBinary;
constexpr win::UINT kRead = mfc::CFile::modeRead | mfc::CFile::typeBinary;

class SelfExtractorTest : public ::testing::Test {
 protected:
  std::filesystem::path Host(const std::string& name) const { return machine_.c() / name; }
  Bytes ReadHost(const std::string& name) const {
    return kyvfile_testing::ReadHostFile(Host(name));
  }

  // A table of one entry whose bytes lie at 0, with `name` as its table name.
  SelfExtractorTableOfContents OneEntry(const std::string& name) const {
    SelfExtractorTableOfContents toc;
    SelfExtractorEntry entry;
    entry.source_path = "C:\\" + name;
    entry.stored_name = name;
    entry.length = 3;
    entry.extract = 1;
    toc.entries.push_back(entry);
    return toc;
  }

  // Writes `toc` into out.bin after `prefix` bytes and returns the end offset.
  std::uint64_t WriteTable(const SelfExtractorTableOfContents& toc, std::size_t prefix = 0) {
    QuorFile file;
    EXPECT_TRUE(file.Open("C:\\out.bin", kCreate));
    const Bytes filler(prefix, 'x');
    file.Write(filler.data(), static_cast<win::UINT>(filler.size()));
    EXPECT_EQ(toc.Write(file), SelfExtractorTableOfContents::kDone);
    const std::uint64_t end = file.GetPosition();
    file.Close();
    return end;
  }

  int ReadTable(std::uint64_t end, SelfExtractorTableOfContents* toc) {
    QuorFile file;
    EXPECT_TRUE(file.Open("C:\\out.bin", kRead));
    return toc->Read(file, end);
  }

  win::testing::TestMachine machine_;
};

TEST_F(SelfExtractorTest, OneEntryTableHasTheFormulaSizeAndPinnedBytes) {
  const SelfExtractorTableOfContents toc = OneEntry("f.txt");
  const std::uint64_t end = WriteTable(toc);
  const std::size_t n = 5;
  ASSERT_EQ(end, 2 + 4 + (1 + 8 + 8 + n + 4) + 4 + 3 + 14);
  std::string expected("\x01\x01", 2);
  expected += std::string(4, '\0');                                // no programs
  expected += std::string("\x01", 1);                              // extract
  expected += std::string(8, '\0');                                // offset
  expected += std::string("\x03\0\0\0\0\0\0\0", 8);                // length
  expected += "f.txt" + std::string("\x05\0\0\0", 4);              // name, then its length
  expected += std::string("\x01\0\0\0", 4) + "3.0VarnellTan SFX";  // count, version, marker
  const Bytes bytes = ReadHost("out.bin");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

TEST_F(SelfExtractorTest, ReadsBackwardsWhatWasWrittenForwards) {
  SelfExtractorTableOfContents written = OneEntry("f.txt");
  written.entries.push_back(written.entries[0]);
  written.entries[1].source_path = "C:\\a\\b\\c\\g.dll";
  written.entries[1].stored_name = "g.dll";
  written.entries[1].folders_kept = 2;
  written.entries[1].offset = 0x1122334455ULL;
  written.entries[1].length = 0x100000000ULL;
  written.entries[1].extract = 0;
  written.automatic_cleanup = false;
  written.leave_last_running = true;
  written.programs = {"setup.exe", "VarnellTanPro.exe"};
  written.parameters = {"", "/A \"%ThisFile%\""};
  const std::uint64_t end = WriteTable(written, 100);

  SelfExtractorTableOfContents read;
  ASSERT_EQ(ReadTable(end, &read), SelfExtractorTableOfContents::kDone);
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.entries[0].source_path, "f.txt");
  EXPECT_EQ(read.entries[1].source_path, "b\\c\\g.dll");
  EXPECT_EQ(read.entries[1].file_name, "g.dll");
  EXPECT_EQ(read.entries[1].offset, 0x1122334455ULL);
  EXPECT_EQ(read.entries[1].length, 0x100000000ULL);
  EXPECT_EQ(read.entries[1].extract, 0);
  EXPECT_FALSE(read.automatic_cleanup);
  EXPECT_TRUE(read.leave_last_running);
  EXPECT_EQ(read.programs, written.programs);
  EXPECT_EQ(read.parameters, written.parameters);
  EXPECT_EQ(read.FindEntry("B\\C\\G.DLL"), 1);
  EXPECT_EQ(read.FindEntry("g.dll"), -1);

  // Written again, a read table keeps its names with their folders.
  const std::uint64_t again = WriteTable(read);
  SelfExtractorTableOfContents reread;
  ASSERT_EQ(ReadTable(again, &reread), SelfExtractorTableOfContents::kDone);
  EXPECT_EQ(reread.entries[1].source_path, "b\\c\\g.dll");
}

TEST_F(SelfExtractorTest, TableNamesKeepTheAskedFoldersBelowDriveOrShare) {
  struct Case {
    const char* source;
    std::int32_t folders;
    const char* name;
  };
  const Case cases[] = {
      {"C:\\a\\b\\c\\f.txt", 2, "b\\c\\f.txt"},
      {"C:\\a\\b\\c\\f.txt", 0, "f.txt"},
      {"C:\\a\\f.txt", 3, "a\\f.txt"},
      {"C:\\f.txt", 2, "f.txt"},
      {"\\\\server\\share\\d\\f.txt", 3, "d\\f.txt"},
      {"\\\\server\\share\\f.txt", 1, "f.txt"},
  };
  for (const Case& c : cases) {
    SelfExtractorEntry entry;
    entry.source_path = c.source;
    entry.stored_name = "f.txt";
    entry.folders_kept = c.folders;
    EXPECT_EQ(entry.GetTableName(), c.name) << c.source << " " << c.folders;
  }
}

TEST_F(SelfExtractorTest, RefusesTablesThatAreNotOrThatEscapeTheExtractionFolder) {
  const std::uint64_t end = WriteTable(OneEntry("f.txt"));
  SelfExtractorTableOfContents read;
  EXPECT_EQ(ReadTable(0, &read), SelfExtractorTableOfContents::kNotATable);
  EXPECT_EQ(ReadTable(end, &read), SelfExtractorTableOfContents::kDone);
  {
    // One byte too far: the marker does not match.
    QuorFile file;
    ASSERT_TRUE(file.Open("C:\\out.bin", kCreate | mfc::CFile::modeNoTruncate));
    file.Seek64(0, mfc::CFile::end);
    file.Write("z", 1);
  }
  EXPECT_EQ(ReadTable(end + 1, &read), SelfExtractorTableOfContents::kNotATable);

  SelfExtractorTableOfContents empty;
  EXPECT_EQ(ReadTable(WriteTable(empty), &read), SelfExtractorTableOfContents::kNoEntries);

  for (const char* name :
       {"\\Windows\\evil.dll", "C:evil.dll", "a\\..\\..\\evil.dll", "..", "a:b", "/etc/evil"}) {
    EXPECT_EQ(ReadTable(WriteTable(OneEntry(name)), &read),
              SelfExtractorTableOfContents::kNotATable)
        << name;
  }
  EXPECT_FALSE(IsConfinedRelativePath(""));
  EXPECT_TRUE(IsConfinedRelativePath("Data\\..x\\a..b"));
}

TEST_F(SelfExtractorTest, CountsTheTableCannotHoldAreRefusedBeforeAnyAllocation) {
  // Behind the marker: a huge entry count, then one entry whose name claims 4 GiB.
  std::string bytes = std::string("\x01\x01", 2) + std::string(4, '\0');
  const std::string huge_name = std::string(17, '\0') + std::string("\xFF\xFF\xFF\xFF", 4);
  for (const std::string& body : {std::string(21, '\0') + std::string("\xFF\xFF\xFF\x7F", 4),
                                  huge_name + std::string("\x01\0\0\0", 4)}) {
    const std::string table = bytes + body + "3.0VarnellTan SFX";
    machine_.WriteFile(Host("out.bin"), table);
    SelfExtractorTableOfContents read;
    EXPECT_EQ(ReadTable(table.size(), &read), SelfExtractorTableOfContents::kNotATable);
  }
}

TEST_F(SelfExtractorTest, WriteReportsAFileThatRefusesBytes) {
  machine_.WriteFile(Host("out.bin"), "");
  QuorFile file;
  ASSERT_TRUE(file.Open("C:\\out.bin", kRead));
  EXPECT_EQ(OneEntry("f.txt").Write(file), SelfExtractorTableOfContents::kWriteFailed);
}

TEST_F(SelfExtractorTest, AppendsNewFilesBehindTheOldTableAndWritesANewOne) {
  machine_.WriteFile(Host("Ship/Data/a.txt"), "alpha");
  machine_.WriteFile(Host("Ship/b.txt"), "bravo!");
  SelfExtractor extractor;
  EXPECT_EQ(extractor.AppendFilesAndWriteToc(*std::make_unique<QuorFile>()),
            SelfExtractor::kNothingToWrite);
  ASSERT_TRUE(extractor.AddFile("C:\\Ship\\Data\\a.txt", 1, 1));
  EXPECT_FALSE(extractor.AddFile("C:\\Ship\\Data\\a.txt", 0, 1));
  EXPECT_FALSE(extractor.AddFile("C:\\Ship\\missing.txt", 0, 1));
  SelfExtractorEntry payload;
  payload.source_path = payload.stored_name = SelfExtractor::kPayloadEntryName;
  payload.offset = SelfExtractor::kShellSize;
  payload.length = 4;
  payload.present = true;
  std::vector<SelfExtractorEntry> entries = {payload};
  entries.insert(entries.end(), extractor.GetEntries().begin(), extractor.GetEntries().end());
  extractor.SetEntries(entries);
  extractor.SetPrograms({"VarnellTanPro.exe"}, {"/A"});

  QuorFile file;
  ASSERT_TRUE(file.Open("C:\\out.bin", kCreate));
  file.Write("KYV!", 4);
  std::vector<std::string> called;
  ASSERT_EQ(extractor.AppendFilesAndWriteToc(
                file, [&](const SelfExtractorEntry& entry) { called.push_back(entry.file_name); }),
            SelfExtractor::kDone);
  EXPECT_EQ(called, std::vector<std::string>{"a.txt"});
  const std::uint64_t first_end = extractor.GetTocEndOffset();
  EXPECT_EQ(first_end, file.GetPosition());

  SelfExtractor next;
  ASSERT_EQ(next.ReadExistingToc(file, first_end), SelfExtractor::kDone);
  EXPECT_EQ(next.ReadExistingToc(file, first_end - 1), SelfExtractor::kCannotOpen);
  ASSERT_EQ(next.GetEntries().size(), 2u);
  EXPECT_TRUE(next.GetEntries()[1].present);
  EXPECT_EQ(next.GetPrograms(), std::vector<std::string>{"VarnellTanPro.exe"});
  ASSERT_TRUE(next.AddFile("C:\\Ship\\b.txt", 0, 1));
  ASSERT_EQ(next.AppendFilesAndWriteToc(file), SelfExtractor::kDone);
  file.Close();

  const Bytes bytes = ReadHost("out.bin");
  SelfExtractorTableOfContents final_toc;
  ASSERT_EQ(ReadTable(next.GetTocEndOffset(), &final_toc), SelfExtractorTableOfContents::kDone);
  ASSERT_EQ(final_toc.entries.size(), 3u);
  const char* const names[] = {"KYVFile -- Not Extracted", "Data\\a.txt", "b.txt"};
  const char* const data[] = {nullptr, "alpha", "bravo!"};
  for (int i = 0; i < 3; ++i) {
    const SelfExtractorEntry& entry = final_toc.entries[i];
    EXPECT_EQ(entry.source_path, names[i]);
    if (data[i]) {
      EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(entry.offset),
                            bytes.begin() + static_cast<long>(entry.offset + entry.length)),
                data[i]);
    }
  }
  // b.txt came right behind the first table.
  EXPECT_EQ(final_toc.entries[2].offset, first_end);

  // A source that went away between adding and appending.
  SelfExtractor vanished;
  ASSERT_TRUE(vanished.AddFile("C:\\Ship\\b.txt", 0, 1));
  std::filesystem::remove(Host("Ship/b.txt"));
  QuorFile again;
  ASSERT_TRUE(again.Open("C:\\out.bin", kCreate));
  EXPECT_EQ(vanished.AppendFilesAndWriteToc(again), SelfExtractor::kCannotOpen);
}

TEST_F(SelfExtractorTest, RefusesFilesTheFormatCannotCarryOrThatWouldEscape) {
  // Sparse host files: one just over the cap, one past 4 GiB whose low 32 bits are small.
  for (const std::uintmax_t size : {std::uintmax_t{0x7FFFFFEB}, std::uintmax_t{0x100000010}}) {
    machine_.WriteFile(Host("big.bin"), "");
    std::filesystem::resize_file(Host("big.bin"), size);
    SelfExtractor extractor;
    EXPECT_FALSE(extractor.AddFile("C:\\big.bin", 0, 1)) << size;
  }
  machine_.WriteFile(Host("up/f.txt"), "f");
  machine_.WriteFile(Host("x/g.txt"), "g");
  SelfExtractor extractor;
  EXPECT_FALSE(extractor.AddFile("C:\\x\\..\\up\\f.txt", 2, 1));
  EXPECT_TRUE(extractor.AddFile("C:\\x\\..\\up\\f.txt", 1, 1));
}

TEST_F(SelfExtractorTest, CopyShellCopiesExactlyTheShellLength) {
  const Bytes shell = kyvfile_testing::Pattern(SelfExtractor::kShellSize + 1000, 7);
  kyvfile_testing::WriteHostFile(Host("shell.exe"), shell);
  QuorFile target;
  ASSERT_TRUE(target.Open("C:\\out.bin", kCreate));
  EXPECT_EQ(SelfExtractor::CopyShell("C:\\missing.exe", target), SelfExtractor::kCannotOpen);
  EXPECT_EQ(SelfExtractor::CopyShell("C:\\shell.exe", target), SelfExtractor::kDone);
  target.Close();
  EXPECT_EQ(ReadHost("out.bin"), Bytes(shell.begin(), shell.begin() + SelfExtractor::kShellSize));

  QuorFile read_only;
  ASSERT_TRUE(read_only.Open("C:\\out.bin", kRead));
  EXPECT_EQ(SelfExtractor::CopyShell("C:\\shell.exe", read_only), SelfExtractor::kCopyFailed);
}

TEST_F(SelfExtractorTest, ExtractWritesTheMarkedEntriesAndHandsBackTheRunList) {
  machine_.WriteFile(Host("Ship/Data/a.txt"), "alpha");
  machine_.WriteFile(Host("Ship/b.txt"), "bravo!");
  machine_.WriteFile(Host("shell.exe"), std::string(SelfExtractor::kShellSize, 'S'));
  const std::vector<std::string> programs = {"Apply.exe", "C:\\Tools\\Rec.exe"};
  const std::vector<std::string> parameters = {"/A \"%ThisFile%\"", "%TempDir%"};
  {
    kyvfile_testing::TestSelfExtractingFile file("C:\\shell.exe");
    ASSERT_TRUE(file.Open("C:\\Move.exe", kCreate));
    file.Write("KYV!", 4);
    ASSERT_TRUE(file.Finish(
        {{{"C:\\Ship\\Data\\a.txt", 1}, {"C:\\Ship\\b.txt", 0}}, programs, parameters}));
    file.Close();
  }

  SelfExtractor extractor;
  ASSERT_EQ(extractor.Extract("C:\\Move.exe", "C:\\Out"), SelfExtractor::kDone);
  EXPECT_EQ(ReadHost("Out/Data/a.txt"), Bytes({'a', 'l', 'p', 'h', 'a'}));
  EXPECT_EQ(ReadHost("Out/b.txt").size(), 6u);
  EXPECT_FALSE(std::filesystem::exists(Host("Out/KYVFile -- Not Extracted")));
  EXPECT_EQ(extractor.GetPrograms(), programs);
  EXPECT_EQ(extractor.GetParameters(), parameters);
  EXPECT_TRUE(extractor.GetAutomaticCleanup());
  EXPECT_FALSE(extractor.GetLeaveLastRunning());

  // The marked entries take 11 bytes.
  auto record = *machine::FindDriveRecord(machine_.root(), 'C');
  record.free_space_limit = 10;
  machine::SetDriveRecord(machine_.root(), record);
  SelfExtractor full;
  EXPECT_EQ(full.Extract("C:\\Move.exe", "C:\\Out2"), SelfExtractor::kNoDiskSpace);
  EXPECT_EQ(full.GetPrograms(), programs);
  EXPECT_FALSE(std::filesystem::exists(Host("Out2/b.txt")));
  record.free_space_limit.reset();
  machine::SetDriveRecord(machine_.root(), record);

  // A damaged tail: the table is not found and nothing is written.
  std::filesystem::resize_file(Host("Move.exe"), std::filesystem::file_size(Host("Move.exe")) - 1);
  SelfExtractor damaged;
  EXPECT_EQ(damaged.Extract("C:\\Move.exe", "C:\\Out3"), SelfExtractor::kCannotOpen);
  EXPECT_FALSE(std::filesystem::exists(Host("Out3")));
  EXPECT_EQ(damaged.Extract("C:\\Missing.exe", "C:\\Out3"), SelfExtractor::kCannotOpen);
}

}  // namespace
