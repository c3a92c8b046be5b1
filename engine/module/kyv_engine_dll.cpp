/*
 * Prepares the module for its engine objects. The constructor loads the resource library, makes
 * its instance the resource handle, settles the application name and makes the registrations; the
 * static in Get has this happen once, even when several threads ask first. The path helpers serve
 * that constructor, while CurrentCompiledScripts is only handed over as a callback and looks up
 * the current executor each time it is called.
 */
#include "engine/module/kyv_engine_dll.h"

#include <string>
#include <vector>

#include "engine/accounts/explorer_shutdown.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/kyvfile/quor_file_storage.h"
#include "engine/kyvfile/self_extractor_helper_process.h"
#include "engine/settings/compiled_script_list.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/storage/database_storage.h"
#include "engine/storage/remote_storage.h"
#include "engine/storage/undo_processes.h"
#include "platform/res/afx_resource.h"
#include "platform/ui/app.h"
#include "platform/win/library.h"

namespace {

constexpr char kResourceLibrary[] = "KYVEngineResource.dll";

// The Windows path of the library that holds this code.
std::string OwnModulePath() {
  win::HMODULE module = nullptr;
  // Looking up by the address of this function finds the library the code lies in, not the host
  // program. The reference count is left alone, so no FreeLibrary is due.
  if (!win::GetModuleHandleEx(win::GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                  win::GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<const char*>(&OwnModulePath), &module))
    return std::string();
  char path[1024] = {};
  const win::DWORD length = win::GetModuleFileName(module, path, sizeof(path));
  // A path that does not fit returns the full buffer size, 1024, and is given up as empty instead
  // of used cut off; LoadResourceLibrary then searches by name alone.
  return std::string(path, length < sizeof(path) ? length : 0);
}

// The file name of `path` without folder and extension.
std::string BaseName(const std::string& path) {
  // The folder goes first, so a dot in a folder name does no harm, and only the last dot counts:
  // C:\My.Apps\tool.v2.exe gives tool.v2.
  const std::size_t slash = path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The resource library beside this module, else wherever the system finds it by name.
win::HMODULE LoadResourceLibrary() {
  const std::string own = OwnModulePath();
  const std::size_t slash = own.find_last_of('\\');
  if (slash != std::string::npos) {
    const std::string beside = own.substr(0, slash + 1) + kResourceLibrary;
    if (win::HMODULE library = win::LoadLibrary(beside.c_str()))
      return library;
  }
  return win::LoadLibrary(kResourceLibrary);
}

// The compiled scripts a self-extracting file ships: those of the current executor's System and
// Application settings trees.
std::vector<std::string> CurrentCompiledScripts() {
  std::vector<std::string> scripts;
  ExecutorThread* executor = ExecutorThreadManager::GetInstance().GetExecutorThread();
  if (!executor)
    return scripts;
  for (const std::int32_t kind :
       {SettingsTreeManager::kSystem, SettingsTreeManager::kApplication}) {
    // A kind without a current tree is passed over.
    if (SettingsTreePtr tree = executor->GetSettingsTreeManager().GetCurrentTree(kind)) {
      const std::vector<std::string> found = CollectCompiledScripts(*tree);
      scripts.insert(scripts.end(), found.begin(), found.end());
    }
  }
  return scripts;
}

}  // namespace

KYVEngineDLL& KYVEngineDLL::Get() {
  static KYVEngineDLL application;
  return application;
}

KYVEngineDLL::KYVEngineDLL() {
  if (win::HMODULE library = LoadResourceLibrary()) {
    using InstanceFunction = win::HINSTANCE (*)();
    // Without the library or this export resources_ stays null, and construction goes on with a
    // null resource handle.
    if (auto instance = reinterpret_cast<InstanceFunction>(
            win::GetProcAddress(library, "KYVEngineResourceInstance")))
      resources_ = instance();
  }
  mfc::AfxSetResourceHandle(resources_);
  if (!*mfc::AfxGetAppName()) {
    char program[1024] = {};
    const win::DWORD length = win::GetModuleFileName(nullptr, program, sizeof(program));
    // A program path that was cut off gives an empty name.
    ui::SetAppName(BaseName(std::string(program, length < sizeof(program) ? length : 0)));
  }
  QuorFileStorage::Register();
  DataBaseStorage::Register();
  UndoAllProcess::Register();
  ExplorerShutdown::Register();
  RemoteStorage::Register();
  SelfExtractorHelperProcess::SetCompiledScriptSource(&CurrentCompiledScripts);
}
