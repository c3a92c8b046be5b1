// The debug and network log file: header, indented lines, hex dumps and footer, byte for byte;
// which levels pass; several writers and a file held by another.
#include "shared/logs/file_log.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/mfc/file.h"
#include "platform/win/process.h"
#include "shared/files/shell_access.h"
#include "shared/logs/tests/log_test_support.h"
#include "shared/time/system_time.h"

namespace {

using FileLogTest = LogTest;

// Hour 14 becomes 2 PM without a leading zero, while day 5 keeps one as 05.
TEST(FormatTimeStampLongTest, LongDateAndTimeOfTheUsersLocale) {
  win::SYSTEMTIME fields{};
  fields.wYear = 2026;
  fields.wMonth = 3;
  fields.wDay = 5;
  fields.wDayOfWeek = 4;
  fields.wHour = 14;
  fields.wMinute = 7;
  fields.wSecond = 9;
  EXPECT_EQ(FormatTimeStampLong(Talvora::SystemTime(fields, Talvora::SystemTime::kLocal)),
            "Thursday, March 05, 2026 2:07:09 PM");
  // The largest time is shown as a dash, not as a date.
  EXPECT_EQ(FormatTimeStampLong(Talvora::SystemTime::MaxTime()), "-");
}

// The number of tabs before a line is the entry's level. Level 3 is written although the log
// stands at 2, because 2 takes every level.
TEST_F(FileLogTest, HeaderLinesHexDumpAndFooterByteForByte) {
  FileLog log;
  log.SetLevel(2);
  log.SetPath("C:\\Logs\\debug.log");
  EXPECT_TRUE(log.Write("two", 2));
  EXPECT_TRUE(log.Write("", 0));  // empty texts are not written
  EXPECT_TRUE(log.Write("three", 3));
  // Seventeen bytes, one more than a row holds, so the blank starts a second row. There 15 columns
  // of three characters are missing, which gives the 45 blanks of padding. The text column shows
  // the blank as a dot but 7f as itself.
  std::string bytes = "0123456789abcde\x7f ";
  EXPECT_TRUE(log.WriteHex(bytes.data(), bytes.size(), 1));
  EXPECT_TRUE(log.Close());

  const std::string text = Read("debug.log");
  EXPECT_TRUE(std::regex_search(text, std::regex("^" + kDateTime + "\r\n\r\n"))) << text;
  EXPECT_EQ(WithoutTimes(text),
            "<time>\r\n\r\n"
            "\t\ttwo\r\n"
            "\t\t\tthree\r\n"
            "\t 30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 7f\t0123456789abcde\x7f\r\n"
            "\t 20" +
                std::string(45, ' ') +
                "\t.\r\n"
                "<time>\r\n");

  // A second open appends without a second header.
  EXPECT_TRUE(log.Write("again", 0));
  log.Close();
  // Compares only what was added after the first Close, by skipping the length of the earlier
  // text.
  EXPECT_EQ(WithoutTimes(Read("debug.log")).substr(WithoutTimes(text).size()),
            "again\r\n<time>\r\n");
}

// Checks the level rule by table, then the suspend count and the switch on one file. Rows 1/3 and
// 2/3 show the exception: 3 is above both levels, yet a log at 2 takes it. 3/4 shows that level 3
// has no such exception.
TEST_F(FileLogTest, LevelsSuspendAndTheEnabledSwitch) {
  struct Case {
    int log_level;
    int entry_level;
    bool written;
  } cases[] = {{0, 0, true}, {0, 1, false}, {1, 1, true}, {1, 3, false},
               {2, 3, true}, {3, 3, true},  {3, 4, false}};
  for (const auto& c : cases) {
    FileLog log;
    log.SetLevel(c.log_level);
    EXPECT_EQ(log.IsLevelEnabled(c.entry_level), c.written) << c.log_level << "/" << c.entry_level;
  }

  FileLog log;
  log.SetPath("C:\\Logs\\switches.log");
  log.Suspend();
  // Suspends are counted, so the first Resume below brings the count from 2 to 1 and the log stays
  // silent.
  log.Suspend();
  log.Write("suspended", 0);
  log.Resume();
  log.Write("still suspended", 0);
  log.Resume();
  log.Resume();  // never below zero
  EXPECT_TRUE(log.IsActive());
  log.Write("resumed", 0);
  log.SetEnabled(false);  // closes the file: the footer is written
  EXPECT_FALSE(log.IsOpen());
  EXPECT_TRUE(log.Write("disabled", 0));
  log.SetEnabled(true);
  // Opens the file again. It already has content, so no second header is expected.
  log.Write("enabled", 0);
  log.Close();
  EXPECT_EQ(WithoutTimes(Read("switches.log")),
            "<time>\r\n\r\nresumed\r\n<time>\r\nenabled\r\n<time>\r\n");
}

TEST_F(FileLogTest, AFileHeldWithoutSharingContinuesInTheNextNumberedName) {
  machine_.WriteFile(machine_.c() / "Logs" / "held.log", "kept\r\n");
  // This handle stays open during the write, so the log cannot open held.log and has to take
  // another name.
  mfc::CFile holder("C:\\Logs\\held.log", mfc::CFile::modeReadWrite | mfc::CFile::shareExclusive);
  FileLog log;
  log.SetPath("C:\\Logs\\held.log");
  EXPECT_TRUE(log.Write("moved", 0));
  log.Close();
  // The log adopts the numbered path, so GetPath names the file that was really written.
  EXPECT_EQ(log.GetPath(), "C:\\Logs\\held#2.log");
  EXPECT_EQ(WithoutTimes(Read("held#2.log")), "<time>\r\n\r\nmoved\r\n<time>\r\n");
  holder.Close();
  EXPECT_EQ(Read("held.log"), "kept\r\n");
}

// Three writers share one file: two threads through the same FileLog and a helper process through
// its own. Their lines may interleave in any order, but each must stay whole and each writer's
// numbers must run without a gap.
TEST_F(FileLogTest, ThreadsAndAnotherProcessAppendWholeLinesAndLoseNone) {
  const std::string program = "C:\\Programs\\LogWriter.exe";
  std::filesystem::create_directories(machine_.c() / "Programs");
  // Maps the Windows path to the helper's binary, so that Execute starts a real second process;
  // its arguments are path, count and tag.
  ASSERT_TRUE(win::SetProgramMapping(program, VRNL_BINARY_DIR "/tests/log_test_writer"));
  constexpr int kLines = 400;
  ShellAccess other(FilePath(program), "C:\\Logs\\shared.log " + std::to_string(kLines) + " other");
  ASSERT_TRUE(other.Execute());
  FileLog log;
  log.SetPath("C:\\Logs\\shared.log");
  std::vector<std::thread> threads;
  for (const char* tag : {"first", "second"}) {
    // `tag` is captured by value because the loop variable changes while the thread runs; `log` is
    // shared on purpose.
    threads.emplace_back([&log, tag] {
      for (int i = 0; i < kLines; ++i)
        log.Write(std::string(tag) + " " + std::to_string(i), 1);
    });
  }
  for (auto& thread : threads)
    thread.join();
  log.Close();
  other.Wait();
  EXPECT_EQ(other.GetExitCode(), 0u);

  const std::string text = WithoutTimes(Read("shared.log"));
  ASSERT_EQ(text.rfind("<time>\r\n\r\n", 0), 0u) << text.substr(0, 100);
  std::map<std::string, int> next;
  int footers = 0;
  std::size_t at = std::string("<time>\r\n\r\n").size();
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = text.substr(at, end - at);
    at = end + 2;
    // A bare time after the header is a footer. A second header would be caught below, since the
    // empty line that follows its time does not start with a tab.
    if (line == "<time>") {
      ++footers;
      continue;
    }
    ASSERT_EQ(line[0], '\t') << line;
    // In "\tfirst 12" the blank is at 6, so the tag is the 5 characters from 1 and the number
    // follows the blank.
    const std::size_t blank = line.find(' ');
    const std::string tag = line.substr(1, blank - 1);
    // A new tag starts at 0 in the map, so a lost, doubled or reordered line breaks the sequence
    // here.
    EXPECT_EQ(line.substr(blank + 1), std::to_string(next[tag]++)) << line;
  }
  // One footer for each Close, this log's and the helper's.
  EXPECT_EQ(footers, 2);
  EXPECT_EQ(next["first"], kLines);
  EXPECT_EQ(next["second"], kLines);
  EXPECT_EQ(next["other"], kLines);
}

}  // namespace
