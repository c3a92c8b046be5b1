// The start-up configuration over the real security component, which keeps the mode switch in
// its settings file beside the program, and the engine double.
#include "wizard/core/grell_pre_processing.h"

#include "platform/ui/user.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/registry.h"
#include "shared/paths/file_path.h"
#include "shared/process/kyv_security_clients.h"
#include "shared/values/value_property_manager.h"
#include "wizard/core/bag_properties.h"
#include "wizard/core/grell_app.h"
#include "wizard/core/template_search_process.h"
#include "wizard/core/tests/core_fixture.h"

namespace core_testing {
namespace {

// The test program runs as the wizard in this folder.
constexpr char kProgramFolder[] = "C:\\Program Files\\Varnell Tan";
// Lies in the program folder, which is also the default folder of the searches below.
constexpr char kTemplate[] = "C:\\Program Files\\Varnell Tan\\TypicalMigration.qmt";
constexpr char kDesktop[] = "C:\\Documents and Settings\\User\\Desktop";

// Creates the parent folder first and overwrites an older file. A failed ASSERT leaves only this
// helper, so the calling test goes on.
void WriteFile(const std::string& path) {
  FilePath(path).GetParent().CreateDirectory();
  win::HANDLE file =
      win::CreateFile(path.c_str(), win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, win::INVALID_HANDLE_VALUE) << path;
  win::DWORD written = 0;
  // 11 is the length of the text without its null: 1 for the bracket, 8 for the word and 2 for the
  // end.
  win::WriteFile(file, "<template/>", 11, &written, nullptr);
  win::CloseHandle(file);
}

// Reads through a new client object each time, so the answer comes from the component and not from
// the object that stored the switch.
std::string Kept() {
  std::string text;
  EXPECT_EQ(SecurityCommandLine().GetCommandLine(text), win::S_OK);
  return text;
}

// Each test begins with the template in place and an empty mode switch. Run builds a new
// configuration over the same app, so what one run leaves in the app and in the settings is there
// for the next.
class PreProcessingTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    WriteFile(kTemplate);
    // The settings file outlives a test, and a switch left in it would decide the mode of the next
    // empty line.
    ASSERT_EQ(SecurityCommandLine().SetCommandLine(""), win::S_OK);
  }
  void TearDown() override {
    win::DeleteFile(kTemplate);
    CoreTest::TearDown();
  }

  bool Run(const std::string& line) {
    GrellPreProcessing configuration(line, &app_.GetPropertyBag(), &app_.GetTaskRunner());
    const bool result = configuration.Run();
    // Copied out because the configuration object ends with this call.
    show_wizard_ = configuration.ShouldShowWizard();
    return result;
  }
  std::string Property(const char* name) {
    return bag_properties::GetText(&app_.GetPropertyBag(), name);
  }
  // An empty name means that the app has no driver.
  std::string Driver() { return app_.GetEngineDriver() ? app_.GetEngineDriver()->GetName() : ""; }

  CGrellApp app_{kProgramFolder};
  bool show_wizard_ = true;
};

// The steps build on each other and cannot be reordered. An empty line or a reset takes the mode
// kept last: after "/SERVER" both stay with the server, until "/DEFERRED" replaces it.
TEST_F(PreProcessingTest, AModeSwitchIsKeptForLaterStartsAndResetsUntilAnotherOne) {
  struct Step {
    const char* line;  // null: Reset
    const char* configuration;
    const char* driver;
    const char* kept;
  };
  // Shortened switches such as "/S", "/serv" and "/D" are accepted in either case, but the full
  // form is what is kept.
  const Step steps[] = {
      {"", "Deferred", "CreateKYVFileDriver", ""},
      {"/SERVER", "Server", "ServerEngineDriver", "/SERVER"},
      {"", "Server", "ServerEngineDriver", "/SERVER"},
      {nullptr, "Server", "ServerEngineDriver", "/SERVER"},
      {"/DEFERRED", "Deferred", "CreateKYVFileDriver", "/DEFERRED"},
      {"/S", "Server", "ServerEngineDriver", "/SERVER"},
      {"/CLIENT", "Client", "ClientEngineDriver", "/CLIENT"},
      {"/serv", "Server", "ServerEngineDriver", "/SERVER"},
      // A line holding a line break counts as empty.
      {"/CLIENT\n/DEFERRED", "Server", "ServerEngineDriver", "/SERVER"},
      {nullptr, "Server", "ServerEngineDriver", "/SERVER"},
      {"/D", "Deferred", "CreateKYVFileDriver", "/DEFERRED"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.line ? std::string("line ") + step.line : std::string("reset"));
    if (step.line) {
      EXPECT_TRUE(Run(step.line));
    } else {
      // Held across the reset, so that the requests of the old driver can still be read whatever
      // the app attaches next.
      const KYVEngineDriverPtr before = app_.GetEngineDriver();
      app_.ResetMigration();
      // The driver of the run before was cancelled.
      std::vector<std::string> sent;
      for (const Received& request : Requests(*before))
        sent.push_back(request.method);
      EXPECT_EQ(sent.back(), "Cancel");
    }
    EXPECT_EQ(Property("DefaultConfiguration"), step.configuration);
    EXPECT_EQ(Property("Configuration"), step.configuration);
    EXPECT_EQ(Driver(), step.driver);
    EXPECT_EQ(Kept(), step.kept);
    EXPECT_EQ(Property("TemplateFileName"), kTemplate);
    EXPECT_EQ(Property("KYVFileName"), std::string(kDesktop) + "\\SOURCE-PC.exe");
    EXPECT_EQ(Property("ActivatePage"), "");
    EXPECT_TRUE(show_wizard_);
  }
  EXPECT_EQ(Shown(), std::vector<std::string>{});
}

// An apply or undo start whose file is missing fails without a box and before a KYV file name is
// set. A mode start fails with an error box when the template is missing, while an apply start
// with its file succeeds without one.
TEST_F(PreProcessingTest, ApplyAndUndoStartsNeedTheirFileAndNoTemplate) {
  // SetUp wrote the template; with it gone, the cases show which starts depend on it.
  win::DeleteFile(kTemplate);
  WriteFile("C:\\Migration.exe");
  struct Case {
    const char* line;
    bool result;
    std::vector<std::string> shown;
    const char* configuration;
    const char* activate;
    std::string kyv_file;
  };
  // The rows share one app and run in this order, so the checks after the loop see what the last
  // rows left behind.
  const Case cases[] = {
      {"/A C:\\Missing.exe", false, {}, "", "", ""},
      {"/UNDO C:\\Missing.exe", false, {}, "", "", ""},
      {"/U C:\\Missing.exe", false, {}, "", "", ""},
      {"",
       false,
       {"box:Failed to locate the template file."},
       "",
       "",
       std::string(kDesktop) + "\\SOURCE-PC.exe"},
      {"/SERVER",
       false,
       {"box:Failed to locate the template file."},
       "",
       "",
       std::string(kDesktop) + "\\SOURCE-PC.exe"},
      {"/A C:\\Migration.exe", true, {}, "Apply", "ProgressPage", "C:\\Migration.exe"},
      {"/Apply \"C:\\Migration.exe\"", true, {}, "Apply", "ProgressPage", "C:\\Migration.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ui::Responder::Instance().Reset();
    EXPECT_EQ(Run(c.line), c.result);
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(Property("DefaultConfiguration"), c.configuration);
    EXPECT_EQ(Property("ActivatePage"), c.activate);
    EXPECT_EQ(Property("KYVFileName"), c.kyv_file);
    EXPECT_EQ(Property("TemplateFileName"), "");
    if (!c.shown.empty()) {
      EXPECT_EQ(ui::Responder::Instance().Shown()[0].icon,
                static_cast<win::UINT>(win::MB_ICONERROR));
    }
  }
  EXPECT_EQ(Driver(), "ApplyKYVFileDriver");
  // Counted after two apply starts in a row, so tasks piling up from one start to the next would
  // show here.
  EXPECT_EQ(app_.GetTaskRunner().GetBackgroundTasks().size(), 3u);
  // The mode switch was kept before the template was looked for.
  EXPECT_EQ(Kept(), "/SERVER");
}

// Answering No to the undo is not a failure: Run still returns true, but there is no wizard, no
// driver and no restart. Yes runs the undo and then asks about the restart, and only a Yes there
// requests it.
TEST_F(PreProcessingTest, TheUndoStartAsksFirstAndAsksForTheRestartAfterwards) {
  WriteFile("C:\\Undo 1.exe");
  // The answer has to be scripted before Run, because the box is modal.
  ui::Responder::Instance().AnswerNextBox("Do you want to undo?", win::IDNO);
  EXPECT_TRUE(Run("/UNDO \"C:\\Undo 1.exe\""));
  EXPECT_FALSE(show_wizard_);
  EXPECT_EQ(Shown(), std::vector<std::string>{"box:Do you want to undo?"});
  EXPECT_FALSE(app_.GetEngineDriver());
  EXPECT_FALSE(app_.restart_requested);

  // Yes comes first, so the second round also checks that the restart request of the first does
  // not stay set.
  for (const int answer : {win::IDYES, win::IDNO}) {
    SCOPED_TRACE(answer);
    ui::Responder::Instance().Reset();
    ui::Responder::Instance().AnswerNextBox("Do you want to undo?", win::IDYES);
    LeaveNextProgressDialog();
    ui::Responder::Instance().AnswerNextBox("Do you want to restart?", answer);
    EXPECT_TRUE(Run("/UNDO \"C:\\Undo 1.exe\""));
    EXPECT_FALSE(show_wizard_);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"box:Do you want to undo?",
                                                 "box:Do you want to restart?"}));
    EXPECT_EQ(ui::Responder::Instance().Shown().back().icon,
              static_cast<win::UINT>(win::MB_ICONQUESTION));
    EXPECT_EQ(app_.restart_requested, answer == win::IDYES);
    const std::vector<Received> sent = Requests(*app_.GetEngineDriver());
    // ASSERT rather than EXPECT: the lines below index both requests.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "SetInstallPath");
    EXPECT_EQ(sent[1].method, "Undo");
    EXPECT_NE(sent[1].text.find("C:\\Undo 1.exe"), std::string::npos) << sent[1].text;
    EXPECT_EQ(Property("UndoFileName"), "C:\\Undo 1.exe");
  }
}

TEST_F(PreProcessingTest, TheTemplateIsSearchedInTheListThenInTheDefaultFolder) {
  WriteFile("C:\\Templates\\TypicalMigration.qmt");
  struct Case {
    const char* list;
    const char* found;  // empty: not found
  };
  // A folder without the file passes the search on, so "C:\Nowhere" alone ends at the default
  // folder. The entry with spaces around it shows that they are trimmed before the drive variable
  // is replaced.
  const Case cases[] = {
      {"%CURRENT%", kTemplate},
      {"C:\\Nowhere;C:\\Templates", "C:\\Templates\\TypicalMigration.qmt"},
      {" %c:%\\Templates ", "C:\\Templates\\TypicalMigration.qmt"},
      {"C:\\Nowhere", kTemplate},
      // No CD drive: the entry stands for the current directory, then the default folder.
      {"%CDDRIVE%\\Setup", kTemplate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    TemplateSearchProcess search("TypicalMigration.qmt", c.list, kProgramFolder);
    EXPECT_EQ(search.Search(), *c.found != '\0');
    // Compared as paths, not as text: variable names are put in lower case, so "%c:%\Templates" is
    // found under "c:" while the table says "C:".
    EXPECT_EQ(FilePath(search.GetFoundPath()), FilePath(c.found));
  }
  // The empty list gives one empty entry, which stands for the current directory; neither that nor
  // the default folder holds the template. The object is used again below, where its default
  // folder becomes the value of %CURRENT%.
  TemplateSearchProcess search("TypicalMigration.qmt", "", "C:\\Nowhere");
  EXPECT_FALSE(search.Search());
  EXPECT_EQ(search.GetFoundPath(), "");

  struct Expansion {
    const char* entry;
    const char* expanded;
  };
  // The first entry is trimmed, its name becomes "desktop", the shell folders key supplies the
  // path and "\x" follows it. A name without a value there is kept as plain text.
  const Expansion expansions[] = {
      {"  %Desktop%\\x ", "C:\\Documents and Settings\\User\\Desktop\\x"},
      {"%CURRENT%", "C:\\Nowhere"},
      {"%NoSuchFolder%\\x", "nosuchfolder\\x"},
      {"%CDDRIVE%\\x", ""},
      {"50% off", "50% off"},
  };
  for (const Expansion& e : expansions)
    EXPECT_EQ(search.ExpandVariable(e.entry), e.expanded) << e.entry;
}

}  // namespace
}  // namespace core_testing
