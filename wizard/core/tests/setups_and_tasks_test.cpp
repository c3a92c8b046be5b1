// The migration set-ups and the tasks they queue, on the engine double.
#include <functional>
#include <typeindex>

#include "shared/crypto/des_encryption.h"
#include "shared/crypto/encrypted_data.h"
#include "shared/crypto/encryption_key.h"

#include "platform/ui/user.h"
#include "shared/errors/system_error.h"
#include "wizard/core/bag_properties.h"
#include "wizard/core/grell_app.h"
#include "wizard/core/grell_migration_setup.h"
#include "wizard/core/grell_options_manager.h"
#include "wizard/core/tasks/client_connection_task.h"
#include "wizard/core/tasks/kyv_file_tasks.h"
#include "wizard/core/tasks/option_tasks.h"
#include "wizard/core/tasks/run_tasks.h"
#include "wizard/core/tasks/undo_name.h"
#include "wizard/core/tests/core_fixture.h"

namespace core_testing {
namespace {

using Control = IKYVEngineDoubleControl;
using SetupsAndTasksTest = CoreTest;
using Queued = std::vector<std::pair<char, std::type_index>>;

constexpr char kProgramFolder[] = "C:\\Program Files\\Varnell Tan";

// Flattens both queues into one list, foreground first and each in its queued order, so that one
// comparison covers the class, the order and the queue of every task.
Queued QueuedTasks(const GrellTaskRunner& runner) {
  Queued queued;
  for (const auto& task : runner.GetForegroundTasks()) {
    // Applied to a polymorphic object, typeid gives the class that was really queued and not the
    // base class the queue is declared with.
    const auto& object = *task;
    queued.emplace_back('F', typeid(object));
  }
  for (const auto& task : runner.GetBackgroundTasks()) {
    const auto& object = *task;
    queued.emplace_back('B', typeid(object));
  }
  return queued;
}

// The five set-ups run one after another on the same app, so each case also shows that its set-up
// replaced the driver and the tasks of the case before.
TEST_F(SetupsAndTasksTest, EachSetUpAttachesItsDriverAndQueuesItsTasks) {
  struct Case {
    const char* what;
    std::function<void(GrellMigrationSetup&)> set_up;
    std::string driver;
    std::string configuration;
    std::string on_finish;
    // Compared as a whole, so a task left over from an earlier set-up fails the case. The empty
    // list of the real-time source therefore checks that the four tasks of the real-time
    // destination are gone.
    Queued tasks;
  };
  // The order of the rows matters: the undo row expects "Deferred" only because the deferred row
  // comes right before it.
  const Case cases[] = {
      {"apply",
       [](GrellMigrationSetup& s) { s.SetUpApply("C:\\m.exe"); },
       "ApplyKYVFileDriver",
       "Apply",
       "ProgressPage",
       {{'B', typeid(RequiredOptionsTask)},
        {'B', typeid(ApplyKYVFileTask)},
        {'B', typeid(SetUndoNameTask)}}},
      {"real-time destination",
       [](GrellMigrationSetup& s) { s.SetUpRealTimeDestination(); },
       "ClientEngineDriver",
       "Client",
       "ProgressPage",
       {{'F', typeid(ClientConnectionTask)},
        {'B', typeid(LoadTemplateTask)},
        {'B', typeid(SetUndoNameTask)},
        {'B', typeid(RequiredOptionsTask)}}},
      {"real-time source",
       [](GrellMigrationSetup& s) { s.SetUpRealTimeSource(); },
       "ServerEngineDriver",
       "Server",
       "SourceProgressPage",
       {}},
      {"deferred",
       [](GrellMigrationSetup& s) { s.SetUpDeferred(); },
       "CreateKYVFileDriver",
       "Deferred",
       "ProgressPage",
       {{'B', typeid(CreateKYVTask)},
        {'B', typeid(LoadTemplateTask)},
        {'B', typeid(SetSelfExtractingKYVTask)},
        {'B', typeid(RequiredOptionsTask)}}},
      {"undo",
       [](GrellMigrationSetup& s) { s.SetUpUndo("C:\\u.exe"); },
       "DefaultKYVEngineDriver",
       "Deferred",
       "ProgressPage",
       {{'B', typeid(UndoTask)}}},
  };
  CGrellApp app(kProgramFolder);
  GrellMigrationSetup setup(app.GetPropertyBag(), app.GetTaskRunner());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set_up(setup);
    ASSERT_TRUE(app.GetEngineDriver());
    EXPECT_EQ(app.GetEngineDriver()->GetName(), c.driver);
    // Tasks reach the engine through the state, so it has to hold the very driver the app holds,
    // not one from an earlier set-up.
    EXPECT_EQ(app.GetState()->GetEngineDriver(), app.GetEngineDriver());
    // The undo set-up leaves the configuration of the one before.
    EXPECT_EQ(bag_properties::GetText(&app.GetPropertyBag(), "Configuration"), c.configuration);
    EXPECT_EQ(bag_properties::GetText(&app.GetPropertyBag(), "OnFinish"), c.on_finish);
    EXPECT_EQ(QueuedTasks(app.GetTaskRunner()), c.tasks);
    // Every attached driver was told the program folder.
    const std::vector<Received> received = Requests(*app.GetEngineDriver());
    // A single request also shows that the tasks are only queued at this point: none of theirs has
    // gone out yet.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(Children(received[0]),
              std::vector<std::string>{std::string("Path=") + kProgramFolder});
  }
}

TEST_F(SetupsAndTasksTest, SetUpsKeepWhatTheyShould) {
  CGrellApp app(kProgramFolder);
  GrellMigrationSetup setup(app.GetPropertyBag(), app.GetTaskRunner());
  setup.SetUpApply("C:\\first.exe");
  setup.SetUpApply("C:\\second.exe");
  EXPECT_EQ(bag_properties::GetText(&app.GetPropertyBag(), "KYVFileName"), "C:\\second.exe");
  // Three and not six: setting up again rebuilds the queue instead of adding to it.
  EXPECT_EQ(app.GetTaskRunner().GetBackgroundTasks().size(), 3u);

  setup.SetUpUndo("C:\\Undo 1.exe");
  setup.SetUpUndo("C:\\Undo 2.exe");
  // Unlike the KYV file name above, an undo file name that is already in the bag wins over the one
  // passed in; the queue still ends up with one task.
  EXPECT_EQ(bag_properties::GetText(&app.GetPropertyBag(), "UndoFileName"), "C:\\Undo 1.exe");
  EXPECT_EQ(QueuedTasks(app.GetTaskRunner()), (Queued{{'B', typeid(UndoTask)}}));

  const unsigned char key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  GrellOptionsManager::GetInstance().SetPassword(
      EncryptedString("secret", DESEncryption(2), EncryptionKey(key, 8)));
  setup.SetUpRealTimeSource();
  // The options manager is one shared instance, so a password would outlive the set-up it was
  // given for; setting up the source drops it.
  EXPECT_FALSE(GrellOptionsManager::GetInstance().GetPassword().IsValid());
  LeaveNextProgressDialog();
  // The source has no tasks, and a run with nothing queued counts as a success.
  EXPECT_TRUE(app.GetTaskRunner().RunTasks(app.GetState(), true, true));
}

TEST_F(SetupsAndTasksTest, FailedTasksSayWhatFailed) {
  CGrellApp app(kProgramFolder);
  GrellMigrationSetup setup(app.GetPropertyBag(), app.GetTaskRunner());
  setup.SetUpDeferred();
  // Fetched after the set-up, because the set-up attaches the driver; a script placed on an
  // earlier driver would not answer this CreateKYVFile.
  KYVEngineDriver& driver = *app.GetEngineDriver();
  Script(driver, "CreateKYVFile", Control::kFault, "5", "denied");
  driver.GetStatus()->SetErrorCode(5);
  bag_properties::SetText(app.GetPropertyBag(), "KYVFileName", "C:\\m.exe");
  LeaveNextProgressDialog();
  EXPECT_FALSE(app.GetTaskRunner().RunTasks(app.GetState(), true, true));
  // The text in quotes is the system's message for code 5, not the "denied" that came with the
  // fault.
  EXPECT_EQ(app.GetTaskRunner().GetMessage(),
            "Failed to create the KYV file: \"" + SystemError(5).Message() + "\"");

  // Without a file name nothing is sent and nothing is said.
  setup.SetUpApply("");
  LeaveNextProgressDialog();
  EXPECT_FALSE(app.GetTaskRunner().RunTasks(app.GetState(), true, true));
  // The message of the failed run above is gone as well, so a silent failure does not show an
  // older reason.
  EXPECT_EQ(app.GetTaskRunner().GetMessage(), "");
  for (const Received& request : Requests(*app.GetEngineDriver()))
    EXPECT_NE(request.method, "LoadKYVFile");

  // The engine answers an undo that ended with an error (cancelled here) as a done one; the
  // error on its status makes it a failed one.
  setup.SetUpUndo("C:\\m.undo");
  app.GetEngineDriver()->GetStatus()->SetErrorCode(1223);
  LeaveNextProgressDialog();
  EXPECT_FALSE(app.GetTaskRunner().RunTasks(app.GetState(), true, true));
  EXPECT_EQ(app.GetTaskRunner().GetMessage(),
            "Failed to undo the migration: \"" + SystemError(1223).Message() + "\"");
}

TEST_F(SetupsAndTasksTest, ATemplateThatDoesNotLoadIsToldInAWarning) {
  CGrellApp app(kProgramFolder);
  GrellMigrationSetup setup(app.GetPropertyBag(), app.GetTaskRunner());
  setup.SetUpDeferred();
  Script(*app.GetEngineDriver(), "LoadTemplate", Control::kFault, "2", "missing");
  // The task that creates the file is queued ahead of the template's and fails without a name, so
  // this is needed for the run to get as far as LoadTemplate.
  bag_properties::SetText(app.GetPropertyBag(), "KYVFileName", "C:\\m.exe");
  bag_properties::SetText(app.GetPropertyBag(), "TemplateFileName", "C:\\t.qmt");
  LeaveNextProgressDialog();
  EXPECT_FALSE(app.GetTaskRunner().RunTasks(app.GetState(), true, true));
  // The fixture's Shown() gives the boxes as text only; the icon has to come from the responder's
  // own records.
  const std::vector<ui::ShownWindow> shown = ui::Responder::Instance().Shown();
  ASSERT_EQ(Shown(), std::vector<std::string>{"box:Unable to load template file C:\\t.qmt.  "});
  EXPECT_EQ(shown.back().icon, static_cast<win::UINT>(win::MB_ICONWARNING));
  // The task has shown its own warning and leaves the message empty, so the runner has nothing to
  // put into a second box.
  EXPECT_EQ(app.GetTaskRunner().GetMessage(), "");
}

TEST_F(SetupsAndTasksTest, TheApplyTasksSetTheirOptions) {
  CGrellApp app(kProgramFolder);
  GrellMigrationSetup setup(app.GetPropertyBag(), app.GetTaskRunner());
  setup.SetUpApply("C:\\m.exe");
  KYVEngineDriver& driver = *app.GetEngineDriver();
  LeaveNextProgressDialog();
  EXPECT_TRUE(app.GetTaskRunner().RunTasks(app.GetState(), true, true));
  // Options may still be on their way when the run ends, so the requests are collected only once
  // the driver is idle.
  driver.WaitUntilIdle();
  std::vector<std::string> set;
  // Children 0 and 2 are the Name and the Value; the Type between them is left out of the
  // comparison.
  for (const Received& request : Requests(driver))
    if (request.method == "SetOption")
      set.push_back(Children(request)[0] + " " + Children(request)[2]);
  // A name made now, not the one the task sent, so only its form can be checked below.
  const std::string undo_name = MakeUndoName();
  // The options arrive in the order of the queue: the three of RequiredOptionsTask first, then the
  // four that concern undo.
  ASSERT_EQ(set.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(set.begin(), set.begin() + 3),
            (std::vector<std::string>{"Name=Ignore document extensions? Value=false",
                                      "Name=Show Applications for Migration? Value=false",
                                      "Name=Event log level Value=2"}));
  // The rest of the value depends on the time of the run, so only the fixed start is compared: 19
  // characters up to "Value=", 6 for that word and 2 for "Un" make 27.
  EXPECT_EQ(set[3].substr(0, 27), "Name=Undo log path Value=Un");
  EXPECT_EQ(std::vector<std::string>(set.begin() + 4, set.end()),
            (std::vector<std::string>{"Name=Create Self Extracting Undo Files Value=true",
                                      "Name=Undo log enabled? Value=true",
                                      "Name=Create unique undo logs? Value=false"}));
  // "Undo MM-dd-yyyy hh-mm-ss AM Migration.exe" or PM.
  ASSERT_EQ(undo_name.size(), 41u);
  EXPECT_EQ(undo_name.substr(0, 5), "Undo ");
  EXPECT_EQ(undo_name.substr(7, 1) + undo_name.substr(10, 1), "--");
  EXPECT_TRUE(undo_name.substr(25, 2) == "AM" || undo_name.substr(25, 2) == "PM") << undo_name;
  EXPECT_EQ(undo_name.substr(27), " Migration.exe");
}

}  // namespace
}  // namespace core_testing
