/*
 * Fills the guided-migration tree with an application item and a settings item for each installed
 * application. Execute turns a failed server call into an error in the status, while Detect
 * decides whether there is anything to list now and passes the applications on one by one. For
 * each, AddApplication records its folder in the path map, inserts the two items under every
 * option path and adds its document extensions. The steps share the executor's script state, which
 * must be prepared before the first application is added.
 */
#include "engine/settings/detect_favrik_migration.h"

#include <list>
#include <mutex>
#include <sstream>

#include "engine/accounts/path_map.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/accounts/path_mapping.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/script_information.h"
#include "engine/files/document_type_list.h"
#include "engine/files/file_tree_manager.h"
#include "engine/settings/doc_ext_command.h"
#include "engine/settings/favrik_migration.h"
#include "engine/settings/initialize_installed_application_iterator.h"
#include "engine/settings/installed_application.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/storage/engine_strings.h"
#include "engine/storage/storage.h"
#include "shared/errors/com_exception.h"
#include "shared/paths/file_path.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr win::UINT kOptionsString = 9604;
constexpr win::UINT kDetectingString = 9605;
constexpr char kScriptExtension[] = "script";

// What the guided-migration server names once for the life of the engine: each text is asked the
// first time it is needed and kept once it is not empty.
class ServerTexts {
 public:
  using Getter = std::string (*)(FavrikMigration2& server);

  // One lock serves every text, and both the test and the fetch happen under it, so threads do not
  // ask for the same text at once. An empty answer is asked for again next time. Once filled, a
  // text is not written again, so the returned reference can be read without the lock; it must
  // therefore refer to a static.
  static const std::string& Get(std::string& kept, Getter getter) {
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (kept.empty()) {
      FavrikMigration2 server(true);
      kept = getter(server);
    }
    return kept;
  }
  static const std::string& ApplicationOption() {
    static std::string kept;
    return Get(kept, [](FavrikMigration2& server) { return server.GetApplicationOptionString(); });
  }
  static const std::string& SettingsOption() {
    static std::string kept;
    return Get(kept, [](FavrikMigration2& server) { return server.GetSettingsOptionString(); });
  }
  static const std::string& ScriptsFolder() {
    static std::string kept;
    return Get(kept, [](FavrikMigration2& server) { return server.GetScriptsDirectory(); });
  }
};

// Sets the script state's tree kind for the scope's life: the document-extension items go into
// the guided-migration tree.
class TreeKindScope {
 public:
  // The former kind is saved before the new one is set, and the destructor puts it back on every
  // way out of the scope, exceptions included.
  TreeKindScope(ExecutorScriptState& state, std::int32_t kind)
      : state_(state), previous_(state.GetTreeKind()) {
    state_.SetTreeKind(kind);
  }
  TreeKindScope(const TreeKindScope&) = delete;
  TreeKindScope& operator=(const TreeKindScope&) = delete;
  ~TreeKindScope() { state_.SetTreeKind(previous_); }

 private:
  ExecutorScriptState& state_;
  std::int32_t previous_;
};

}  // namespace

DetectFavrikMigration::DetectFavrikMigration(ExecutorThread& executor, const StatusPtr& status)
    : FavrikMigrationProcess(executor, status) {}

DetectFavrikMigration::~DetectFavrikMigration() = default;

bool DetectFavrikMigration::Execute() {
  ExecTalvoraProcess::Execute();
  // The detection may run on a worker thread of its own: a failing server ends it here, with
  // the call's result in the status.
  try {
    return Detect();
  } catch (const ComException& exception) {
    ExecutorLogs::WriteDebug(
        std::string("Exception caught in DetectFavrikMigration::Execute() : ") + exception.what(),
        0);
    // The cast keeps the bits of a negative result: 0x80004005 stays 0x80004005 as a DWORD.
    // Execute still returns true here, so the failure shows in the status only.
    GetStatus()->SetErrorCode(static_cast<win::DWORD>(exception.GetResult()));
    GetStatus()->SetFinished(true);
    return true;
  }
}

bool DetectFavrikMigration::Detect() {
  ExecutorThread& executor = GetExecutor();
  SettingsTree& tree =
      *executor.GetSettingsTreeManager().GetCurrentTree(SettingsTreeManager::kFavrik);
  const StatusPtr status = GetStatus();
  // Set before anything is inserted. Of the ways out below, only the one that puts the listing off
  // takes it back.
  tree.SetBuilt(true);
  Storage* storage = GetStorage();
  if (GetClient() && storage && !storage->IsOpenForReading() && storage->CanEnumerateFiles() &&
      storage->CanEnumerateRegistry()) {
    // Listed on a later request, once the storage is open.
    tree.SetBuilt(false);
    status->SetFinished(true);
    return true;
  }
  // With no client, only an executor flagged as the source side goes on; otherwise the run ends
  // without adding an item.
  if (!GetClient() && !executor.GetFlag(ExecutorThread::kSourceSide)) {
    status->SetFinished(true);
    return true;
  }
  // The scripts are looked for in the server's folder, not beside a script run before.
  executor.GetScriptState().SetCurrentScript(std::string());
  TreeKindScope kind(executor.GetScriptState(), SettingsTreeManager::kFavrik);
  status->SetStatusText(FormatString(LoadEngineString(kDetectingString).c_str(),
                                     LoadEngineString(kOptionsString).c_str()));

  InstalledApplicationIterator applications;
  InitializeInstalledApplicationIterator::Run(executor, applications);
  // Finding no application is the one early end that returns false; those above return true.
  if (!applications.IsValid()) {
    status->SetFinished(true);
    return false;
  }
  status->SetRange(0, applications.Size());
  for (; applications.IsValid(); ++applications) {
    InstalledApplication& application = applications.GetApplication();
    status->SetStatusText(FormatString(LoadEngineString(kDetectingString).c_str(),
                                       application.GetApplicationPath().c_str()));
    AddApplication(application);
    status->IncrementStatus();
  }
  // One pass after the last insertion is enough for the whole tree.
  tree.UpdateStates();
  status->SetFinished(true);
  return true;
}

void DetectFavrikMigration::AddApplication(InstalledApplication& application) {
  ExecutorThread& executor = GetExecutor();
  SettingsTree& tree =
      *executor.GetSettingsTreeManager().GetCurrentTree(SettingsTreeManager::kFavrik);
  const std::string path = application.GetApplicationPath();
  const std::string script_name = application.GetScriptName();
  // A script name of "Foo" gives "Foo.script" here and, below, a compiled script "Foo" in the
  // server's folder with the compiled extension.
  const std::string script_file = script_name + "." + kScriptExtension;
  const std::string compiled =
      ServerTexts::ScriptsFolder() + "\\" + script_name + "." + GetCompiledScriptExtension();
  SettingsObject application_item(ServerTexts::ApplicationOption(), "SApplication", "AApplication",
                                  std::string(), script_file);
  SettingsObject settings_item(ServerTexts::SettingsOption(), "SSettings", "ASettings",
                               std::string(), script_file);
  // Both items carry the application's path as detected file. ApplicationOptionMergerProcess finds
  // an item's option by that path and passes over an item without one.
  for (SettingsObject* item : {&application_item, &settings_item}) {
    item->SetCompiledScriptPath(compiled);
    item->SetDetectedFile(path);
  }
  SetApplicationPathMapping(script_file, path);

  std::list<ShortcutMapping> mappings;
  application.GetShortcutMappings(mappings);
  std::list<std::string> option_paths;
  // Each shortcut mapping adds one option path, so an application with three mappings has its two
  // items inserted under three paths.
  for (ShortcutMapping& mapping : mappings) {
    option_paths.push_back(mapping.GetGenericShortcutPath());
    mapping.EnterScriptPath(FilePath(script_file));
  }
  // Without a shortcut the server makes up an option path from the application's own path, so that
  // the list is never empty and the application still appears in the tree.
  if (mappings.empty()) {
    FavrikMigration2 server(true);
    option_paths.push_back(server.GetUnknownOptionString(path));
  }
  for (const std::string& option_path : option_paths) {
    SettingsTree::Node& inserted = tree.InsertAtPath(application_item, option_path);
    tree.InsertAtPath(settings_item, option_path);
    AddDocumentExtensions(option_path, path);
    // The node above the two items gets the application's path too.
    if (inserted.parent)
      inserted.parent->item.SetDetectedFile(path);
  }
}

void DetectFavrikMigration::AddDocumentExtensions(const std::string& option_path,
                                                  const std::string& application_path) {
  ExecutorThread& executor = GetExecutor();
  // The child status serves only the fetching of the list and is removed before the result is
  // looked at.
  const StatusPtr child = GetStatus()->CreateChildStatus(true);
  const DocumentTypeListPtr& types = executor.GetFileTreeManager().GetDocumentTypeList(true, child);
  GetStatus()->RemoveChildStatus();
  if (!types)
    return;
  const DocumentTypeList::Iterator type = types->FindApplication(application_path);
  if (!type.IsValid())
    return;
  std::istringstream extensions(DocumentTypeList::JoinPatterns(type));
  for (std::string part; std::getline(extensions, part, ';');) {
    // Everything up to the first dot is dropped and a dot put back in front: "*.doc" gives ".doc",
    // "*.tar.gz" gives ".tar.gz", and "doc", which has no dot, gives ".doc".
    const std::size_t dot = part.find('.');
    const std::string extension = "." + (dot == std::string::npos ? part : part.substr(dot + 1));
    DocExtCommand(&executor, option_path, extension, application_path, true).Execute();
  }
}

// Maps the script's application path name to the folder that holds the application. A mapping
// found from an earlier run is changed in place, so detecting again does not pile up entries.
// Without a path map nothing is recorded.
void DetectFavrikMigration::SetApplicationPathMapping(const std::string& script_file,
                                                      const std::string& application_path) {
  PathMapPtr map = GetExecutor().GetPathMapManager().GetPathMap(StatusPtr(), false);
  if (!map)
    return;
  const FilePath folder = FilePath(application_path).GetParent();
  // The script path, name and kind asked for here must stay the same as those given to a new
  // mapping below; otherwise the next run would not find it and would add a second one.
  PathMap::Iterator mapping =
      map->FindMapping(FilePath(script_file), ExecutorScriptState::kApplicationPathName, FilePath(),
                       PathMapping::kScript);
  if (mapping.IsValid()) {
    mapping.GetMapping()->SetSourcePath(folder);
    return;
  }
  PathMappingPtr added(new PathMapping(PathMapping::kScript, 0));
  added->SetScriptPath(FilePath(script_file));
  added->SetName(ExecutorScriptState::kApplicationPathName);
  added->SetSourcePath(folder);
  map->Add(added);
}
