// The event log file byte for byte, and reading it back.
#include "shared/logs/event_log.h"

#include <gtest/gtest.h>

#include <string>

#include "shared/logs/auto_log_context.h"
#include "shared/logs/event_log_reader.h"
#include "shared/logs/tests/log_test_support.h"

namespace {

using EventLogTest = LogTest;

// The header of a log at level 1, whose level word is "Warning".
constexpr char kHeader[] =
    "Varnell Tan Event Log\r\nLog level: Warning\r\n\r\nDetails at end of file\r\n\r\nEvents:\r\n";

// At log level 1 the entries of levels 1 and 0 are written. Each takes a level word, a context
// line, the text and a blank line, and the footer has the same shape with "Date/Time Stamp" in the
// place of the context.
TEST_F(EventLogTest, HeaderEntriesAndFooterByteForByte) {
  EventLog log;
  log.SetLevel(1);
  log.SetPath("C:\\Logs\\event.log");
  log.SetContext("Settings\\Desktop\\");  // a folder-like context loses its trailing separator
  EXPECT_TRUE(log.Write("Wallpaper not found", 1));
  {
    // "Colors" is joined to the context in force for this block only.
    AutoLogContext inner(log, "Colors", true);
    EXPECT_EQ(log.GetContext(), "Settings\\Desktop\\Colors");
    EXPECT_TRUE(log.Write("Bad colour", 0));
  }
  EXPECT_EQ(log.GetContext(), "Settings\\Desktop");
  // Write answers true for an entry whose level does not pass, so only the file shows that it was
  // dropped.
  EXPECT_TRUE(log.Write("not at this level", 3));
  // Level 0 passes, so this false is the answer of the event log's own hex dump.
  EXPECT_FALSE(log.WriteHex("ab", 2, 0));
  log.SetContext("\\");
  EXPECT_EQ(log.GetContext(), "\\");
  log.Close();

  EXPECT_EQ(WithoutTimes(Read("event.log")), std::string(kHeader) +
                                                 "Warning\r\nSettings\\Desktop\r\n"
                                                 "Wallpaper not found\r\n\r\n"
                                                 "Error\r\nSettings\\Desktop\\Colors\r\n"
                                                 "Bad colour\r\n\r\n"
                                                 "Error\r\nDate/Time Stamp\r\n<time>\r\n\r\n");
  EXPECT_EQ(log.GetContext(), "\\");  // the footer restores the context
}

// The log is never closed here, so the file has no footer entry and the third Next finds nothing.
TEST_F(EventLogTest, TheReaderYieldsTheEntriesAfterTheHeader) {
  EventLog log;
  log.SetLevel(1);
  log.SetPath("C:\\Logs\\read.log");
  log.SetContext("Files");
  log.Write("Skipped a file", 1);
  log.SetContext("");
  // At level 1 the entry of level 2 below would be dropped.
  log.SetLevel(2);
  log.Write("No context", 2);
  const std::string path = log.GetPath();

  EventLogReader reader;
  ASSERT_TRUE(reader.Open(path));
  ASSERT_TRUE(reader.Next());
  EXPECT_EQ(reader.GetEntry().level, 1);
  EXPECT_EQ(reader.GetEntry().context, "Files");
  EXPECT_EQ(reader.GetEntry().text, "Skipped a file");
  // An entry without a context keeps its text as its text.
  ASSERT_TRUE(reader.Next());
  EXPECT_EQ(reader.GetEntry().level, 2);
  EXPECT_EQ(reader.GetEntry().context, "");
  EXPECT_EQ(reader.GetEntry().text, "No context");
  EXPECT_FALSE(reader.Next());
  EXPECT_FALSE(reader.IsValid());
  EXPECT_FALSE(reader.Next());
}

// A missing or an empty file already fails in Open; a truncated one opens and fails in Next.
TEST_F(EventLogTest, MissingEmptyAndTruncatedFilesEndTheReading) {
  EventLogReader reader;
  EXPECT_FALSE(reader.Open("C:\\Logs\\none.log"));
  EXPECT_FALSE(reader.IsValid());
  machine_.WriteFile(machine_.c() / "Logs" / "empty.log", "");
  EXPECT_FALSE(reader.Open("C:\\Logs\\empty.log"));

  const std::string whole = std::string(kHeader) + "Warning\r\nFiles\r\nSkipped\r\n\r\n";
  // The cuts leave out the final blank line, end the text after "Sk", and stop inside the header's
  // first line at "Lo". Only the first still holds a full entry.
  for (std::size_t cut : {whole.size() - 2, whole.size() - 9, std::size_t{20}}) {
    machine_.WriteFile(machine_.c() / "Logs" / "cut.log", whole.substr(0, cut));
    ASSERT_TRUE(reader.Open("C:\\Logs\\cut.log")) << cut;
    EXPECT_EQ(reader.Next(), cut == whole.size() - 2) << cut;
    EXPECT_FALSE(reader.Next()) << cut;
  }
}

}  // namespace
