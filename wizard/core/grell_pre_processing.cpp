/*
 * Turns a command line into a prepared run. Run empties the queues and the bag, then looks for a
 * file to apply, then for an undo, and otherwise prepares an interactive mode. That mode is not
 * taken from the line directly: a switch is stored first and then read back, so a start without
 * one repeats the mode kept before. Drivers and tasks are left to GrellMigrationSetup, and only
 * the undo also runs its task here.
 */
#include "wizard/core/grell_pre_processing.h"

#include "platform/ui/user.h"
#include "platform/win/files.h"
#include "platform/win/registry.h"
#include "platform/win/shell_folders.h"
#include "shared/paths/computer_name.h"
#include "shared/paths/file_path.h"
#include "shared/process/command_line_string.h"
#include "shared/process/kyv_security_clients.h"
#include "shared/ui/quor_message_box.h"
#include "shared/ui/resource_helpers.h"
#include "shared/values/value_property_manager.h"
#include "wizard/core/bag_properties.h"
#include "wizard/core/grell_app.h"
#include "wizard/core/grell_migration_setup.h"
#include "wizard/core/template_search_process.h"

namespace {

using Talvora::CommandLineString;
using namespace bag_properties;

constexpr win::UINT kAskUndo = 1094;
constexpr win::UINT kAskRestart = 1104;
constexpr win::UINT kTemplateMissing = 1096;
constexpr win::UINT kDefaultSourceName = 1022;
constexpr win::UINT kKYVExtension = 1024;
constexpr win::UINT kTemplateName = 8022;
constexpr win::UINT kTemplateSearchList = 8023;

// Empty when the line is empty or not valid.
CommandLineString Parsed(const std::string& text) {
  CommandLineString line(text);
  return !text.empty() && line.IsValid() ? line : CommandLineString();
}

bool HasSwitch(const CommandLineString& line, const char* name) {
  std::string value;
  return line.GetValue(name, value, true);
}

bool FileExists(const std::string& file) {
  return win::GetFileAttributes(file.c_str()) != win::INVALID_FILE_ATTRIBUTES;
}

void StoreSwitch(const std::string& text) {
  SecurityCommandLine().SetCommandLine(text);
}

// A failed read gives empty text, which Parsed turns into a line without switches, so Run ends up
// at Deferred.
std::string ReadStoredSwitch() {
  std::string text;
  if (SecurityCommandLine().GetCommandLine(text) != win::S_OK)
    return std::string();
  return text;
}

}  // namespace

bool GrellPreProcessing::Run() {
  // Done before anything is checked, so a missing file or template also leaves both queues empty.
  runner_->ClearForeground();
  runner_->ClearBackground();
  bag_->Clear();

  const CommandLineString line = Parsed(command_line_);
  std::string value;
  // "/A" and "/UNDO" return before a mode is stored, so they leave the kept mode as it was. With
  // an empty value the switch is passed over and the next check follows.
  if (line.GetValue("A", value, true) && !value.empty())
    return ApplyKYVFile(value);
  if (line.GetValue("UNDO", value, true) && !value.empty())
    return Undo(value);
  // The order of this list decides, not the order on the line: "/CLIENT /SERVER" stores "/SERVER".
  for (const char* mode : {"SERVER", "CLIENT", "DEFERRED"}) {
    if (HasSwitch(line, mode)) {
      StoreSwitch(std::string("/") + mode);
      break;
    }
  }

  // The switch is already stored here, so a missing template ends this start without losing the
  // chosen mode.
  if (!PrepareDefaults())
    return false;

  // After one start with "/CLIENT", a later start with an empty line reads "/CLIENT" back and
  // calls StartClient. A kept "/DEFERRED", nothing kept and an invalid text all reach
  // StartDeferred.
  const CommandLineString kept = Parsed(ReadStoredSwitch());
  if (HasSwitch(kept, "SERVER"))
    StartServer();
  else if (HasSwitch(kept, "CLIENT"))
    StartClient();
  else
    StartDeferred();
  return true;
}

bool GrellPreProcessing::ApplyKYVFile(const std::string& file) {
  if (!FileExists(file))
    return false;
  AddText(kActivatePage, "ProgressPage", true);
  AddText(kDefaultConfiguration, "Apply", false);
  GrellMigrationSetup(*bag_, *runner_).SetUpApply(file);
  return true;
}

bool GrellPreProcessing::Undo(const std::string& file) {
  if (!FileExists(file))
    return false;
  // Set before the question, so that answering No skips the wizard too; that answer returns true
  // with nothing queued.
  show_wizard_ = false;
  if (QuorMessageBox(kAskUndo, win::MB_ICONQUESTION | win::MB_YESNO).GetAnswer() != win::IDYES)
    return true;
  // Must come before RunTasks, which takes the status to watch from the driver attached here.
  GrellMigrationSetup(*bag_, *runner_).SetUpUndo(file);
  CGrellApp* app = CGrellApp::GetApp();
  const bool result = runner_->RunTasks(app ? app->GetState() : GrellStatePtr(), true, false);
  // Asked whether or not the undo succeeded. The answer is only recorded on the application, and
  // the result returned is that of the tasks.
  const bool restart =
      QuorMessageBox(kAskRestart, win::MB_SYSTEMMODAL | win::MB_ICONQUESTION | win::MB_YESNO)
          .GetAnswer() == win::IDYES;
  if (app)
    app->restart_requested = restart;
  return result;
}

bool GrellPreProcessing::PrepareDefaults() {
  SetDefaultKYVFileName();
  return FindTemplate();
}

void GrellPreProcessing::SetDefaultKYVFileName() {
  // On a computer named OFFICE the default is a file OFFICE on the user's desktop, with the
  // extension from the resources. The resource name steps in when the computer's name is empty.
  std::string name = GetComputerNameText();
  if (name.empty())
    name = LoadResourceString(kDefaultSourceName);
  FilePath path(FilePath::GetSpecialFolder(win::CSIDL_DESKTOPDIRECTORY, win::HKEY_CURRENT_USER),
                name);
  path.SetExtension(LoadResourceString(kKYVExtension));
  SetText(*bag_, kKYVFileName, path.GetString());
}

bool GrellPreProcessing::FindTemplate() {
  CGrellApp* app = CGrellApp::GetApp();
  TemplateSearchProcess search(LoadResourceString(kTemplateName),
                               LoadResourceString(kTemplateSearchList),
                               app ? app->GetProgramFolder() : std::string());
  if (!search.Search()) {
    QuorMessageBox(kTemplateMissing, win::MB_ICONERROR);
    return false;
  }
  AddText(kTemplateFileName, search.GetFoundPath(), false);
  return true;
}

// The set-up writes kConfiguration itself; kDefaultConfiguration separately records the mode
// chosen at the start. The two methods below do the same.
void GrellPreProcessing::StartServer() {
  AddText(kDefaultConfiguration, "Server", false);
  GrellMigrationSetup(*bag_, *runner_).SetUpRealTimeSource();
}

void GrellPreProcessing::StartClient() {
  AddText(kDefaultConfiguration, "Client", false);
  GrellMigrationSetup(*bag_, *runner_).SetUpRealTimeDestination();
}

void GrellPreProcessing::StartDeferred() {
  AddText(kDefaultConfiguration, "Deferred", false);
  GrellMigrationSetup(*bag_, *runner_).SetUpDeferred();
}

void GrellPreProcessing::AddText(const std::string& name,
                                 const std::string& value,
                                 bool removable) {
  bag_->Add(ValueProperty(name, value, removable, true));
}
