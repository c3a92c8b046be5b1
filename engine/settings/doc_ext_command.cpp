/*
 * Adds a document extension to a settings tree while a script runs. Execute takes the script and
 * tree kind from the executor's script state, falls back to the folder in the script's path when
 * no detection names a kind, and inserts items below the path that the base command holds. On an
 * engine that is not the source it succeeds without touching a tree, unless forced.
 */
#include "engine/settings/doc_ext_command.h"

#include <utility>

#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/settings/settings_tree_manager.h"
#include "shared/errors/string_utility.h"

DocExtCommand::DocExtCommand(ExecutorThread* executor,
                             const std::string& application_path,
                             std::string extension,
                             std::string detected_file,
                             bool force)
    : OptionCommand(executor, application_path),
      extension_(std::move(extension)),
      detected_file_(std::move(detected_file)),
      force_(force) {}

bool DocExtCommand::Execute() {
  ExecutorThread* executor = GetExecutor();
  if (!executor || (!executor->GetFlag(ExecutorThread::kSourceSide) && !force_))
    return true;
  const std::string documents = GetDocumentsItemName();
  if (documents.empty())
    return false;
  const ExecutorScriptState& state = executor->GetScriptState();
  const std::string script = state.GetCurrentScript();
  // A detection run names its tree; the script's name then holds no folder.
  const std::int32_t kind = state.GetTreeKind() != ExecutorScriptState::kNoTreeKind
                                ? state.GetTreeKind()
                                : TreeKindOfScript(script);
  SettingsTree& tree = *executor->GetSettingsTreeManager().GetCurrentTree(kind);
  const std::string& application = GetPath().GetString();
  // The documents item goes in first, as the extension is inserted below it; without a detected
  // file only the extension is inserted.
  if (!detected_file_.empty()) {
    SettingsObject documents_item(documents, {}, {}, {}, script, -1);
    documents_item.SetDetectedFile(detected_file_);
    tree.InsertAtPath(documents_item, application);
  }
  SettingsObject extension_item(extension_, {}, {}, {}, script, -1);
  extension_item.SetDetectedFile(detected_file_);
  // With the application path "Apps\Editor" and the documents name "Documents", the extension goes
  // below "Apps\Editor\Documents".
  tree.InsertAtPath(extension_item, application + "\\" + documents);
  return true;
}

std::int32_t DocExtCommand::TreeKindOfScript(const std::string& script_path) {
  // Folder names are compared without regard to case, as the file system finds them.
  const std::string path = StringUtility::ToLower(script_path);
  // The application folder is tested first, so a path holding both folder names counts as an
  // application script.
  if (path.find(StringUtility::ToLower(ExecutorScriptState::kApplicationScriptsFolder)) !=
      std::string::npos)
    return SettingsTreeManager::kApplication;
  if (path.find(StringUtility::ToLower(ExecutorScriptState::kSystemScriptsFolder)) !=
      std::string::npos)
    return SettingsTreeManager::kSystem;
  return SettingsTreeManager::kFavrik;
}
