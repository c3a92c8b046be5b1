#include "platform/mfc/file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"
#include "platform/mfc/stdio_file.h"
#include "platform/win/error.h"
#include "platform/win/tests/test_machine.h"

namespace mfc {
namespace {

class FileTest : public ::testing::Test {
 protected:
  std::string HostText(const std::string& name) {
    std::ifstream in(machine_.c() / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  win::testing::TestMachine machine_;
};

TEST_F(FileTest, MissingFileGivesCauseAndOsError) {
  CFile file;
  CFileException error;
  EXPECT_FALSE(file.Open("C:\\missing.dat", CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(error.m_lOsError, static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(file.Open("C:\\no folder\\x.dat", CFile::modeCreate | CFile::modeWrite, &error));
  EXPECT_EQ(error.m_cause, CFileException::badPath);
  try {
    CFile thrown("C:\\missing.dat", CFile::modeRead);
    ADD_FAILURE();
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  }
}

TEST_F(FileTest, ArchiveThroughFileOnTheMachine) {
  {
    CFile file("c:/Data.bin", CFile::modeCreate | CFile::modeWrite);
    EXPECT_EQ(file.GetFilePath(), "C:\\Data.bin");
    EXPECT_EQ(file.GetFileName(), "Data.bin");
    CArchive archive(&file, CArchive::store, 128);
    archive << std::string(300, 'z') << static_cast<win::WORD>(0x1234);
  }
  EXPECT_EQ(HostText("Data.bin").size(), 3u + 300 + 2);
  CFile file("C:\\DATA.BIN", CFile::modeRead);
  EXPECT_EQ(file.GetLength(), 305u);
  CArchive archive(&file, CArchive::load, 128);
  std::string text;
  win::WORD word;
  archive >> text >> word;
  EXPECT_EQ(text.size(), 300u);
  EXPECT_EQ(word, 0x1234);
  win::BYTE extra;
  EXPECT_THROW(archive >> extra, CArchiveException);
}

TEST_F(FileTest, LoadingArchiveGivesUnreadBytesBackOnClose) {
  machine_.WriteFile(machine_.c() / "two.bin", std::string("\x01\x00\x00\x00rest", 8));
  CFile file("C:\\two.bin", CFile::modeRead);
  {
    CArchive archive(&file, CArchive::load);
    win::LONG value;
    archive >> value;
  }
  EXPECT_EQ(file.GetPosition(), 4u);
}

TEST_F(FileTest, StdioTextModeTranslatesLineEnds) {
  {
    CStdioFile file("C:\\lines.txt", CFile::modeCreate | CFile::modeWrite);
    file.WriteString("first\nsecond\n\nlast");
  }
  EXPECT_EQ(HostText("lines.txt"), "first\r\nsecond\r\n\r\nlast");
  CStdioFile file("C:\\lines.txt", CFile::modeRead);
  std::string line;
  std::vector<std::string> lines;
  while (file.ReadString(line))
    lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "", "last"}));

  file.SeekToBegin();
  char buffer[64];
  win::UINT read = file.Read(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, read), "first\nsecond\n\nlast");
}

TEST_F(FileTest, StdioCrAtReadBoundaryAndLoneCr) {
  machine_.WriteFile(machine_.c() / "cr.txt", "ab\r\ncd\re");
  {
    CStdioFile file("C:\\cr.txt", CFile::modeRead);
    char buffer[3];
    ASSERT_EQ(file.Read(buffer, 3), 3u);  // "ab\r" read raw; the LF after the CR is fetched.
    EXPECT_EQ(std::string(buffer, 3), "ab\n");
    char rest[16];
    win::UINT read = file.Read(rest, sizeof rest);
    EXPECT_EQ(std::string(rest, read), "cd\re");
    // Opened without sharing: a second open is refused until this one closes.
    CFileException error;
    CStdioFile other;
    EXPECT_FALSE(other.Open("C:\\cr.txt", CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
  }
  CStdioFile binary("C:\\cr.txt", CFile::modeRead | CFile::typeBinary);
  std::string line;
  ASSERT_TRUE(binary.ReadString(line));
  EXPECT_EQ(line, "ab\r");
}

TEST(MemFileTest, GrowsInStepsAndSeeks) {
  CMemFile file(16);
  file.Write("abc", 3);
  file.Seek(10, CFile::begin);
  file.Write("z", 1);
  EXPECT_EQ(file.GetLength(), 11u);
  file.SeekToBegin();
  char buffer[16];
  ASSERT_EQ(file.Read(buffer, sizeof buffer), 11u);
  EXPECT_EQ(std::string(buffer, 11), std::string("abc\0\0\0\0\0\0\0z", 11));
  EXPECT_THROW(file.Seek(-1, CFile::begin), CFileException);
  std::unique_ptr<win::BYTE, decltype(&std::free)> memory(file.Detach(), &std::free);
  EXPECT_EQ(file.GetLength(), 0u);
  EXPECT_EQ(memory.get()[10], 'z');
}

TEST(MemFileTest, AttachedGrowingBufferMovesToOwnMemory) {
  win::BYTE caller[4] = {9, 9, 9, 9};
  CMemFile file(caller, sizeof caller, 8);
  EXPECT_EQ(file.GetLength(), 0u);
  file.Write("123456", 6);
  EXPECT_EQ(caller[0], 9);  // Outgrown at once: the caller's buffer is left alone.
  EXPECT_EQ(file.GetLength(), 6u);
  file.SeekToBegin();
  char buffer[6];
  ASSERT_EQ(file.Read(buffer, 6), 6u);
  EXPECT_EQ(std::string(buffer, 6), "123456");
}

}  // namespace
}  // namespace mfc
