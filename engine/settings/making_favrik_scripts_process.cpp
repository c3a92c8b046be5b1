/*
 * Makes the scripts of the applications selected in the Favrik settings tree and has the script
 * engine check them. Execute ends at once when nothing is selected. Otherwise it marks the tree as
 * guided and goes one of two ways: the remote way sends the selection to the other engine and
 * waits for it, while the local way gathers script names from the tree, marks the matching
 * applications, lets the server write the scripts and compiles them. Both ways report through the
 * process's one status object and leave it finished when they return.
 */
#include "engine/settings/making_favrik_scripts_process.h"

#include <algorithm>

#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread.h"
#include "engine/network/network_command.h"
#include "engine/settings/favrik_migration.h"
#include "engine/settings/favrik_migration_protocol.h"
#include "engine/settings/initialize_installed_application_iterator.h"
#include "engine/settings/installed_application.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/storage/engine_strings.h"
#include "platform/com/bstr.h"
#include "platform/com/runtime.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "script/server/script_interfaces.h"
#include "shared/errors/com_exception.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/file_path.h"
#include "shared/paths/folder_iterator.h"

namespace {

constexpr win::UINT kMakingString = 9636;
constexpr win::UINT kSyntaxErrorsString = 9544;
constexpr char kCompileScripts[] = "MakingFavrikScriptsProcess::CompileScripts";

bool Holds(const MakingFavrikScriptsProcess::NameList& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool ExtensionIs(const FilePath& path, const char* extension) {
  // The path's extension is lower-cased and `extension` is not, so callers must pass it in lower
  // case.
  return StringUtility::ToLower(path.GetExtension()) == extension;
}

}  // namespace

MakingFavrikScriptsProcess::MakingFavrikScriptsProcess(ExecutorThread& executor,
                                                       const StatusPtr& status)
    : FavrikMigrationProcess(executor, status) {}

MakingFavrikScriptsProcess::~MakingFavrikScriptsProcess() = default;

bool MakingFavrikScriptsProcess::HasSelection(SettingsTree& tree) {
  // Only the top level is looked at. A selection further down counts through its parent's state,
  // which SettingsTree::UpdateStates derives, so the states must be up to date here.
  for (const auto& child : tree.GetRoot().children) {
    const SettingsObject::State state = child->item.GetState();
    if (state == SettingsObject::Selected || state == SettingsObject::PartlySelected)
      return true;
  }
  return false;
}

bool MakingFavrikScriptsProcess::Execute() {
  ExecutorThread& executor = GetExecutor();
  SettingsTree& tree =
      *executor.GetSettingsTreeManager().GetCurrentTree(SettingsTreeManager::kFavrik);
  const StatusPtr status = GetStatus();
  if (!HasSelection(tree)) {
    status->SetFinished(true);
    return false;
  }
  ExecTalvoraProcess::Execute();
  status->SetStatusText(LoadEngineString(kMakingString));
  tree.SetGuidedMigration(true);
  if (executor.IsConnected() && executor.GetFlag(ExecutorThread::kDestinationSide))
    return MakeScriptsRemote(tree);
  return MakeScriptsLocal(tree);
}

bool MakingFavrikScriptsProcess::MakeScriptsRemote(SettingsTree& tree) {
  const StatusPtr status = GetStatus();
  // The states go out before the request, so that the other engine has the selection when it is
  // asked to make the scripts.
  GetExecutor().GetSettingsTreeManager().SendStates(tree.GetRoot());
  NetworkCommand completion(status.get());
  FavrikMigrationProtocol protocol(status);
  const bool asked = protocol.RequestMakeScripts();
  status->Reset();
  // The short circuit skips the wait when either request fails, since no answer would then come to
  // end it.
  if (asked && protocol.RequestStatus(&completion, true))
    completion.Wait();
  else
    // The source cannot be reached (its connection is gone): nothing was made there.
    status->SetCancelled(true);
  // The wait takes the finished mark back; the making has ended all the same.
  status->SetFinished(true);
  return !status->IsCancelled();
}

bool MakingFavrikScriptsProcess::MakeScriptsLocal(SettingsTree& tree) {
  const StatusPtr status = GetStatus();
  // Stays true when there is nothing to make: a tree that is not built, or one without a selected
  // leaf, counts as success.
  bool made = true;
  if (tree.IsBuilt()) {
    InstalledApplicationIterator applications;
    InitializeInstalledApplicationIterator::Run(GetExecutor(), applications);
    if (!applications.IsValid()) {
      status->SetFinished(true);
      return false;
    }
    NameList names;
    for (SettingsTree::Walker walker(&tree.GetRoot()); !walker.AtEnd(); walker.Advance()) {
      const SettingsTree::Node& node = *walker.Get();
      // Scripts are taken from leaves. A parent is passed over even when it is Selected, and its
      // leaves are judged by their own states.
      if (!node.children.empty() || node.item.GetState() != SettingsObject::Selected)
        continue;
      const std::string name = GetScriptBaseName(node.item.GetScriptPath());
      // Several leaves may share one script: C:\S\Mail.script met twice leaves one entry, "mail".
      if (!Holds(names, name))
        names.push_back(name);
    }
    if (!names.empty()) {
      applications.Again();
      for (; applications.IsValid(); ++applications) {
        InstalledApplication& application = applications.GetApplication();
        // The mark is written both ways, so an application outside `names` is excluded whatever
        // mark it had before. `names` holds lower-cased text, hence the lower-casing here.
        application.SetInclude(Holds(names, StringUtility::ToLower(application.GetScriptName())));
      }
      // The loop ran the iterator to its end; it is rewound before the server gets it.
      applications.Again();
      FavrikMigration2 server(true);
      server.MakeScripts(status->CreateChildStatus(true));
      server.MakeScripts(applications, GetClient());
      made = CompileScripts(FilePath(server.GetScriptsDirectory()), names);
      // With a client, the guided mark that Execute set is taken back.
      if (GetClient())
        tree.SetGuidedMigration(false);
    }
  }
  status->SetFinished(true);
  return made;
}

bool MakingFavrikScriptsProcess::CompileScripts(const FilePath& folder, const NameList& names) {
  const StatusPtr status = GetStatus();
  win::ComPtr<kyvscript::IScript> script;
  win::ComPtr<kyvscript::IScriptEvaluator> evaluator;
  std::string failed_script;
  try {
    win::UniqueBstr compiler_folder(win::AnsiToBstr(folder.GetString()));
    // Each call needs the pointer obtained by the one before it, and the short circuit keeps that
    // order. COM must already be initialized on this thread.
    if (win::FAILED(win::CoCreateInstance(kyvscript::kScriptClsid, nullptr,
                                          win::CLSCTX_INPROC_SERVER, kyvscript::IScript::kIid,
                                          script.ReleaseAndGetVoidAddressOf())) ||
        win::FAILED(script->QueryInterface(kyvscript::IScriptEvaluator::kIid,
                                           evaluator.ReleaseAndGetVoidAddressOf())) ||
        win::FAILED(script->SetCompilerFolder(compiler_folder.Get())))
      throw ComException(0, kCompileScripts, static_cast<win::HRESULT>(win::GetLastError()));
    // The folder is walked, not `names`, so a name without a ".script" file there is passed over
    // and is no failure.
    for (FolderIterator entry(folder); entry.IsValid(); ++entry) {
      const FilePath path = entry->GetFilePath();
      const std::string name = GetScriptBaseName(entry->GetFileName());
      if (!ExtensionIs(path, "script") || !Holds(names, name))
        continue;
      status->SetStatusText(name);
      // Set before the check and cleared after it. If it is empty in the handler, the failure came
      // from the setup, and the exception's own text is logged in place of a script path.
      failed_script = path.GetString();
      win::UniqueBstr script_name(win::AnsiToBstr(path.GetString()));
      // CheckSyntax is compared with S_OK because S_FALSE is a success code that FAILED would let
      // through.
      if (win::FAILED(script->SetScriptName(script_name.Get())) ||
          evaluator->CheckSyntax() != win::S_OK)
        throw ComException(0, kCompileScripts, static_cast<win::HRESULT>(win::GetLastError()));
      failed_script.clear();
    }
  } catch (const ComException& exception) {
    // The making reports the failure instead of success, naming the script that stopped it.
    ExecutorLogs::WriteEvent(
        (failed_script.empty() ? std::string(exception.what()) : failed_script) + ": " +
            LoadEngineString(kSyntaxErrorsString),
        0);
    return false;
  }
  return true;
}

std::string MakingFavrikScriptsProcess::GetScriptBaseName(const std::string& path) {
  std::string name = StringUtility::ToLower(path);
  // Without a backslash, npos + 1 wraps to 0 and the whole text is kept. "C:\S\Mail.Old.script"
  // gives "mail.old.script" here and "mail.old" below, as just the last extension is cut.
  name = name.substr(name.find_last_of('\\') + 1);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

void DeleteFavrikScriptFiles() {
  FavrikMigration2 server(true);
  if (!server.IsCreated())
    return;
  for (FolderIterator entry(FilePath(server.GetScriptsDirectory())); entry.IsValid(); ++entry) {
    const FilePath path = entry->GetFilePath();
    // Files with other extensions stay in the folder.
    if (ExtensionIs(path, "script") || ExtensionIs(path, "hdr") || ExtensionIs(path, "kyvsym"))
      win::DeleteFile(path.GetString().c_str());
  }
}
