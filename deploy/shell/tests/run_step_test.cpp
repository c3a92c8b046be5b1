/*
 * Checks how the shell cuts its own switches out of a command line and how it builds the strings
 * for running, resuming and cleaning up, without starting a process. In the parser tests order
 * matters: the switches are taken first, and passed_on is read afterwards for what remains. The
 * run-step tests share one set of folders and compare whole strings, so a changed blank or quote
 * fails them as surely as a wrong path.
 */
#include "deploy/shell/run_step.h"

#include <gtest/gtest.h>

#include "deploy/shell/shell_command_line.h"

namespace extractorshell {
namespace {

// The first path holds blanks and the second short names, so a command that forgets its quotes
// shows up in the comparisons below.
const ShellFolders kFolders{"C:\\Documents and Settings\\ann\\Desktop\\Move.exe",
                            "C:\\DOCUME~1\\ann\\LOCALS~1\\Temp\\Extract1A2B", "C:\\WINDOWS",
                            "C:\\WINDOWS\\system32"};

TEST(ShellCommandLineTest, SwitchesAreCutOutAndTheRestIsPassedOn) {
  ShellCommandLine line(
      "/SFXReStart \"E:\\Move.exe\" /SFXRunOnce12 /SFXTemp \"C:\\Temp\\Extract1\" /q /x");
  EXPECT_TRUE(line.IsRestarted());
  bool invalid = false;
  EXPECT_EQ(line.TakeRestartPath(&invalid), "E:\\Move.exe");
  EXPECT_EQ(line.TakeRunOnceIndex(), 12u);
  EXPECT_EQ(line.TakeTempFolder(&invalid), "C:\\Temp\\Extract1");
  EXPECT_FALSE(invalid);
  // The blanks between the removed switches are gone too; only the one before /q is left.
  EXPECT_EQ(line.passed_on(), " /q /x");
}

TEST(ShellCommandLineTest, MissingSwitchesAndMissingQuotes) {
  ShellCommandLine plain("/q");
  bool invalid = false;
  EXPECT_FALSE(plain.IsRestarted());
  EXPECT_EQ(plain.TakeRunOnceIndex(), 0u);
  // An absent switch gives nullopt and leaves invalid false, unlike the malformed ones below,
  // which give nullopt and set it.
  EXPECT_EQ(plain.TakeTempFolder(&invalid), std::nullopt);
  EXPECT_FALSE(invalid);
  EXPECT_EQ(plain.passed_on(), "/q");

  for (const char* text : {"/SFXTemp \"C:\\Temp\\Extract1", "/SFXTemp C:\\Temp"}) {
    SCOPED_TRACE(text);
    ShellCommandLine line(text);
    invalid = false;
    EXPECT_EQ(line.TakeTempFolder(&invalid), std::nullopt);
    EXPECT_TRUE(invalid);
  }
  ShellCommandLine restart("/SFXReStart \"E:\\Move.exe");
  invalid = false;
  // The restart path has no optional form: a missing closing quote yields an empty string, and
  // only the flag marks the error.
  EXPECT_EQ(restart.TakeRestartPath(&invalid), "");
  EXPECT_TRUE(invalid);

  ShellCommandLine last("/SFXRunOnce3");
  EXPECT_EQ(last.TakeRunOnceIndex(), 3u);
  EXPECT_EQ(last.passed_on(), "");
}

TEST(RunStepTest, PlaceholdersAreReplacedInArgumentsOnly) {
  // %TempDir% stands twice, so replacing just the first occurrence would fail.
  EXPECT_EQ(ReplacePlaceholders("\"%ThisFile%\" %TempDir% %WinDir% %TempDir%", kFolders),
            "\"" + kFolders.this_file + "\" " + kFolders.extraction + " C:\\WINDOWS " +
                kFolders.extraction);
  EXPECT_EQ(ResolveProgram("Apply.exe", kFolders), kFolders.extraction + "\\Apply.exe");
  EXPECT_EQ(ResolveProgram("C:\\Tools\\%TempDir%.exe", kFolders), "C:\\Tools\\%TempDir%.exe");
}

TEST(RunStepTest, ResumeCommandQuotesThisFileAndRerunsTheLibraryInstaller) {
  const std::string installer = kFolders.extraction + "\\self extractor files\\LIBINST\\setup.exe";
  // The library installer at index 0 resumes at 0 and so runs again; the program at index 1
  // resumes at 2, the step after it.
  EXPECT_EQ(ResumeIndex(installer, 0, kFolders), 0u);
  EXPECT_EQ(ResumeIndex(kFolders.extraction + "\\Apply.exe", 1, kFolders), 2u);
  EXPECT_EQ(ResumeCommand(2, kFolders, ""),
            "\"C:\\Documents and Settings\\ann\\Desktop\\Move.exe\" /SFXRunOnce2 /SFXTemp "
            "\"C:\\DOCUME~1\\ann\\LOCALS~1\\Temp\\Extract1A2B\"");
  EXPECT_EQ(ResumeCommand(0, kFolders, "/q"), ResumeCommand(0, kFolders, "") + " /q");
}

TEST(RunStepTest, CleanupCommandPerPlatform) {
  EXPECT_EQ(CleanupCommand(false, kFolders),
            "C:\\WINDOWS\\system32\\cmd.exe /D /C rmdir /S /Q "
            "\"C:\\DOCUME~1\\ann\\LOCALS~1\\Temp\\Extract1A2B\"");
  EXPECT_EQ(CleanupCommand(true, kFolders),
            "C:\\WINDOWS\\command.com /C deltree /Y "
            "\"C:\\DOCUME~1\\ann\\LOCALS~1\\Temp\\Extract1A2B\"");
}

TEST(RunStepTest, HandedOverFolderMustLieBelowTempOrWindowsAndCarryNoCommand) {
  const std::string temp = "C:\\DOCUME~1\\ann\\LOCALS~1\\Temp\\";
  // A trailing backslash or other letter case is accepted. Temp itself, TempX, which merely starts
  // alike, and a path climbing out with .. are refused, as are quotes, &, %, | and ^, which a
  // command interpreter would act on in the cleanup command.
  const struct {
    const char* folder;
    bool accepted;
  } kCases[] = {
      {"C:\\DOCUME~1\\ann\\LOCALS~1\\Temp\\Extract1A2B", true},
      {"c:\\docume~1\\ANN\\locals~1\\temp\\Extract1A2B\\", true},
      {"C:\\WINDOWS\\Temp\\Extract7", true},
      {"C:\\DOCUME~1\\ann\\LOCALS~1\\Temp", false},
      {"C:\\DOCUME~1\\ann\\LOCALS~1\\TempX\\Extract", false},
      {"C:\\DOCUME~1\\ann\\LOCALS~1\\Temp\\..\\..\\My Documents", false},
      {"C:\\Program Files", false},
      {"C:\\WINDOWS\\Temp\\x\" & del /Q C:\\boot.ini & \"", false},
      {"C:\\WINDOWS\\Temp\\%USERPROFILE%", false},
      {"C:\\WINDOWS\\Temp\\a|b", false},
      {"C:\\WINDOWS\\Temp\\a^b", false},
      {"", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(IsAcceptedExtractionFolder(c.folder, temp, "C:\\WINDOWS"), c.accepted);
  }
}

}  // namespace
}  // namespace extractorshell
