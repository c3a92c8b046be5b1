/*
 * Checks which scripts the executor's script state accepts, how it runs their detection and how it
 * records their errors. Scripts are written into the sample machine's folder and approved by
 * content through the checksum component; the state then collects, counts and runs only those it
 * finds approved. A script must therefore be written before it is approved, and a later change
 * makes it differ. Errors go to the logs and mark the current script, which has to be set
 * beforehand.
 */
#include "engine/executor/executor_script_state.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "engine/executor/executor_thread.h"
#include "shared/process/kyv_security_clients.h"
#include "engine/executor/tests/script_machine_test.h"

namespace {

class ExecutorScriptStateTest : public ScriptMachineTest {
 protected:
  void SetUp() override {
    ScriptMachineTest::SetUp();
    executor_.SetFlag(ExecutorThread::kSourceSide, true);
  }

  // Approves the scripts' current contents.
  void Approve(const std::vector<std::string>& names) {
    // A new component is opened for each call, so the tests below see approvals made through
    // another instance.
    SecurityScriptChecksum checksum;
    ASSERT_TRUE(checksum.IsCreated());
    // The folder is set first, because the scripts are then named relative to it.
    ASSERT_EQ(checksum.SetScriptPath("C:\\Scripts\\"), win::S_OK);
    for (const std::string& name : names)
      ASSERT_EQ(checksum.AddScript(name), win::S_OK) << name;
  }

  // Builds a script that prints the given text when detected, so the debug log shows which scripts
  // ran. Another text also means another checksum.
  static std::string Detection(const std::string& text) {
    return "DetectFunction Detection() {\n  Print(\"" + text + "\", GENERAL);\n}\n";
  }

  ExecutorThread executor_{1001};
  ExecutorScriptState& state() { return executor_.GetScriptState(); }
};

TEST_F(ExecutorScriptStateTest, ApprovalCodesOfTheRealComponent) {
  WriteFile("Scripts\\Kept.script", Detection("kept"));
  WriteFile("Scripts\\Changed.script", Detection("before"));
  Approve({"Kept.script", "Changed.script"});
  // Written again after the approval, so the content no longer matches what was approved.
  WriteFile("Scripts\\Changed.script", Detection("after"));

  SecurityScriptChecksum checksum;
  ASSERT_EQ(checksum.SetScriptPath("C:\\Scripts\\"), win::S_OK);
  struct Case {
    const char* name;
    int code;
  } cases[] = {{"Kept.script", kScriptApproved},
               {"Changed.script", kScriptDifferent},
               {"Missing.script", kScriptUnreadable}};
  for (const Case& c : cases) {
    // Reset for each script, so the code of the one before cannot be taken for this one's.
    int code = 0;
    // The call succeeds even for a missing script; the verdict is in the code alone.
    EXPECT_EQ(checksum.IsScriptApproved(c.name, code), win::S_OK) << c.name;
    EXPECT_EQ(code, c.code) << c.name;
  }
}

TEST_F(ExecutorScriptStateTest, OnlyApprovedScriptsAreCollectedAndDetected) {
  WriteFile("Scripts\\Approved.script", Detection("approved ran"));
  WriteFile("Scripts\\Stranger.script", Detection("stranger ran"));
  // Only the compiled file of this script is approved: the script still counts.
  WriteFile("Scripts\\Compiled.script", Detection("compiled ran"));
  WriteFile("Scripts\\Compiled.KYVSYM", "compiled form");
  // Stranger.script is left out on purpose, and for the third script only the compiled form is
  // named.
  Approve({"Approved.script", "Compiled.KYVSYM"});

  std::list<std::string> scripts;
  state().CollectApprovedScripts("C:\\Scripts", scripts);
  // The compiled script is listed by the path of its source, although its approval came from the
  // other file.
  EXPECT_EQ(scripts, (std::list<std::string>{"C:\\Scripts\\Approved.script",
                                             "C:\\Scripts\\Compiled.script"}));
  EXPECT_EQ(state().CountApprovedScripts("C:\\Scripts"), 2);

  // The range of 2 matches the two approved scripts; each moves the position one step, which is
  // checked below.
  state().RunDetection(StatusPtr(new Status(0, 2)), "C:\\Scripts");
  std::vector<std::string> printed;
  for (const std::string& line : debug_log_.lines()) {
    // The run logs other lines as well, so only the printed ones are kept, in the order of the
    // scripts.
    if (line.find(" ran") != std::string::npos)
      printed.push_back(line);
  }
  EXPECT_EQ(printed, (std::vector<std::string>{"approved ran", "compiled ran"}));
  EXPECT_EQ(state().GetStatus()->GetPosition(), 2);
  // Each script becomes the event log's context while it runs, and the general one is put back at
  // the end.
  EXPECT_EQ(event_log_.contexts(),
            (std::vector<std::string>{"C:\\Scripts\\Approved.script",
                                      "C:\\Scripts\\Compiled.script", "General Errors"}));
  // No probe file of the compiler folder is left behind.
  for (const auto& entry : std::filesystem::directory_iterator(HostPath("Scripts")))
    EXPECT_NE(entry.path().filename().string().rfind("kyv", 0), 0u) << entry.path();
}

TEST_F(ExecutorScriptStateTest, MissingScriptIsReported) {
  // A missing file is reported as a single event log entry at level 3.
  state().RunDetectionScript(StatusPtr(new Status(0, 5)), "C:\\Scripts\\Gone.script");
  EXPECT_EQ(event_log_.entries(),
            (std::vector<std::pair<std::string, int>>{
                {"The application was unable to locate the following script file "
                 "C:\\Scripts\\Gone.script",
                 3}}));
}

TEST_F(ExecutorScriptStateTest, ErrorsMarkTheScript) {
  // Errors are charged to this name, which is also what the list of failed scripts holds later.
  state().SetCurrentScript("Mail.script");
  state().RecordSyntaxError(4, "C:\\Scripts\\Mail.script", 12);
  EXPECT_EQ(debug_log_.entries(),
            (std::vector<std::pair<std::string, int>>{
                {"Had syntax errors", 2}, {"Undefined function calledon Line: 12", 3}}));
  EXPECT_TRUE(state().HasFailed());
  // A syntax error sets the failed state but does not put the script on the list; only the
  // run-time errors below do that.
  EXPECT_TRUE(state().GetFailedScripts().empty());

  event_log_.Clear();
  // Each error writes two entries, a heading at level 2 and the detail at level 3. The detail is
  // the text for the number followed directly by the given text.
  state().RecordRunTimeError(8, "Mail key missing");
  state().RecordRunTimeError(7, "x");
  EXPECT_EQ(event_log_.entries(),
            (std::vector<std::pair<std::string, int>>{{"Runtime Error", 2},
                                                      {"ExitedMail key missing", 3},
                                                      {"Runtime Error", 2},
                                                      {"Evaluating an undefined variablex", 3}}));
  // Two run-time errors in one script still give one entry in the list.
  EXPECT_EQ(state().GetFailedScripts(), std::list<std::string>{"Mail.script"});
  // Marking with false clears the failed state and takes the script off the list.
  state().MarkScript(false, "Mail.script");
  EXPECT_FALSE(state().HasFailed());
  EXPECT_TRUE(state().GetFailedScripts().empty());
  // A number without a text of its own gets the general one.
  EXPECT_EQ(ExecutorScriptState::GetErrorText(99), "General error (error not defined)");
  EXPECT_EQ(ExecutorScriptState::GetErrorText(12),
            "Bad function definition or mismatched brackets {}");
}

TEST_F(ExecutorScriptStateTest, CompilerFolderIsTheScriptFolderWhenWritable) {
  WriteFile("Scripts\\Mail.script", Detection("x"));
  // The script's own folder is answered, without a closing separator.
  EXPECT_EQ(state().GetCompilerFolder("C:\\Scripts\\Mail.script", true), "C:\\Scripts");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(HostPath("Scripts"))) {
    (void)entry;
    ++files;
  }
  // Only the script itself may be left, so a file made to try whether the folder is writable has
  // to be gone again.
  EXPECT_EQ(files, 1);
}

}  // namespace
