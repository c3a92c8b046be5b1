/*
 * Prepares the application for one kind of migration at a time. Each set-up attaches a fresh
 * driver through the application object, writes what the migration needs into the bag and replaces
 * the queued tasks. Nothing runs here: the queues wait until RunTasks is called on the runner.
 * Tasks in a queue run in the order they were added, and one that fails keeps the later ones from
 * running.
 */
#include "wizard/core/grell_migration_setup.h"

#include "shared/crypto/encrypted_data.h"
#include "shared/values/value_property_manager.h"
#include "wizard/core/bag_properties.h"
#include "wizard/core/grell_app.h"
#include "wizard/core/grell_options_manager.h"
#include "wizard/core/grell_task_runner.h"
#include "wizard/core/tasks/client_connection_task.h"
#include "wizard/core/tasks/kyv_file_tasks.h"
#include "wizard/core/tasks/option_tasks.h"
#include "wizard/core/tasks/run_tasks.h"
#include "wizard/driver/kyv_destination_driver.h"
#include "wizard/driver/kyv_source_driver.h"

namespace {

using namespace bag_properties;

constexpr bool kForeground = true;
constexpr bool kBackground = false;

void Attach(KYVEngineDriver* driver) {
  if (CGrellApp* app = CGrellApp::GetApp())
    app->AttachEngineDriver(KYVEngineDriverPtr(driver));
}

}  // namespace

void GrellMigrationSetup::ClearTasks() {
  runner_.ClearForeground();
  runner_.ClearBackground();
}

void GrellMigrationSetup::SetUpApply(const std::string& kyv_file) {
  Attach(new ApplyKYVFileDriver);
  SetText(bag_, kKYVFileName, kyv_file);
  SetText(bag_, kConfiguration, "Apply");
  SetText(bag_, kOnFinish, "ProgressPage");
  ClearTasks();
  // First in the queue, so that the file is not applied when this task fails.
  runner_.AddTask(std::make_unique<RequiredOptionsTask>(), kBackground);
  runner_.AddTask(std::make_unique<ApplyKYVFileTask>(), kBackground);
  runner_.AddTask(std::make_unique<SetUndoNameTask>(), kBackground);
}

void GrellMigrationSetup::SetUpRealTimeDestination() {
  Attach(new ClientEngineDriver);
  SetText(bag_, kConfiguration, "Client");
  SetText(bag_, kOnFinish, "ProgressPage");
  ClearTasks();
  // The only foreground task: it runs on the calling thread before the worker starts, and if it
  // fails none of the three background tasks runs.
  runner_.AddTask(std::make_unique<ClientConnectionTask>(), kForeground);
  runner_.AddTask(std::make_unique<LoadTemplateTask>(), kBackground);
  runner_.AddTask(std::make_unique<SetUndoNameTask>(), kBackground);
  runner_.AddTask(std::make_unique<RequiredOptionsTask>(), kBackground);
}

// Queues no tasks, so a RunTasks call after this set-up returns true at once.
void GrellMigrationSetup::SetUpRealTimeSource() {
  ClearTasks();
  Attach(new ServerEngineDriver);
  SetText(bag_, kOnFinish, "SourceProgressPage");
  SetText(bag_, kConfiguration, "Server");
  // The accessor is shared by the whole process, so a password set for an earlier run would
  // otherwise carry over.
  GrellOptionsManager::GetInstance().SetPassword(EncryptedString());
}

void GrellMigrationSetup::SetUpDeferred() {
  Attach(new CreateKYVFileDriver);
  SetText(bag_, kOnFinish, "ProgressPage");
  SetText(bag_, kConfiguration, "Deferred");
  ClearTasks();
  runner_.AddTask(std::make_unique<CreateKYVTask>(), kBackground);
  runner_.AddTask(std::make_unique<LoadTemplateTask>(), kBackground);
  runner_.AddTask(std::make_unique<SetSelfExtractingKYVTask>(), kBackground);
  runner_.AddTask(std::make_unique<RequiredOptionsTask>(), kBackground);
}

// Names no configuration and no final page, because GrellPreProcessing::Undo runs the queued task
// itself straight afterwards.
void GrellMigrationSetup::SetUpUndo(const std::string& undo_file) {
  ClearTasks();
  Attach(new KYVEngineDriver(KYVEngineDriver::kDefaultName));
  bag_.Add(ValueProperty(kUndoFileName, undo_file, true, true));
  runner_.AddTask(std::make_unique<UndoTask>(), kBackground);
}
