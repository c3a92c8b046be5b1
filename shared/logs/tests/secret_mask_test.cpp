/*
 * Tests the masking directly, with pairs of input and expected text, and then through a log file,
 * which shows that Write masks a line before it reaches the disk.
 */
#include "shared/logs/secret_mask.h"

#include <gtest/gtest.h>

#include "shared/logs/file_log.h"
#include "shared/logs/tests/log_test_support.h"

namespace {

// The elements vary in prefix, attributes and longer names, the switches in separator and quoting.
// The last three rows must come back unchanged: "/Settings" is no lone /S, and the word in plain
// prose is neither an element nor a switch.
TEST(SecretMaskTest, PasswordElementsAndSwitchesAreMasked) {
  struct Case {
    const char* text;
    const char* masked;
  } cases[] = {
      {"<m:CreateServer><Password>c2VjcmV0</Password><Wait>1</Wait></m:CreateServer>",
       "<m:CreateServer><Password>********</Password><Wait>1</Wait></m:CreateServer>"},
      {"<q:password xsi:type=\"s\">abc</q:password>",
       "<q:password xsi:type=\"s\">********</q:password>"},
      {"<MultiUserPassword>x y</MultiUserPassword><Name>Ann</Name>",
       "<MultiUserPassword>********</MultiUserPassword><Name>Ann</Name>"},
      {"kyvengine /A C:\\m.kyv /PASSWORD secret1 /Q",
       "kyvengine /A C:\\m.kyv /PASSWORD ******** /Q"},
      {"/password:\"two words\" /W", "/password:******** /W"},
      {"/C 10.0.0.2 /S hidden", "/C 10.0.0.2 /S ********"},
      {"C:\\Docs/Settings kept", "C:\\Docs/Settings kept"},
      {"The password was wrong", "The password was wrong"},
      {"<Path>C:\\x</Path>", "<Path>C:\\x</Path>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MaskSecrets(c.text), c.masked) << c.text;
}

using SecretMaskLogTest = LogTest;

TEST_F(SecretMaskLogTest, LinesWrittenToALogAreMasked) {
  FileLog log;
  log.SetPath("C:\\Logs\\masked.log");
  log.Write("request <Password>c2VjcmV0</Password>", 0);
  log.Close();
  EXPECT_EQ(WithoutTimes(Read("masked.log")),
            "<time>\r\n\r\nrequest <Password>********</Password>\r\n<time>\r\n");
}

}  // namespace
