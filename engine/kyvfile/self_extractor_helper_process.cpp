/*
 * Supplies what a self-extracting KYV file ships beyond the ini file's own entries, working on a
 * file the caller has already opened. The compiled scripts come from a callback shared by the
 * whole process, which has to be installed before AddExtraFiles runs to have an effect.
 * toc_offset_ starts as the caller's table end and is replaced when the new table is finished, so
 * the caller reads it back after the run.
 */
#include "engine/kyvfile/self_extractor_helper_process.h"

#include <mutex>

#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "platform/win/files.h"
#include "shared/files/file_helpers.h"
#include "shared/files/talvora_file.h"
#include "shared/paths/file_path.h"
#include "shared/paths/install_path.h"

namespace {

constexpr char kDefaultParameters[] = "/A \"%ThisFile%\"";

// Guards the callback that Source returns; both the setter and AddExtraFiles take it.
std::mutex g_source_mutex;

// A function-local static is built on first use, so a callback can be installed even while other
// globals are still being initialized.
SelfExtractorHelperProcess::CompiledScriptSource& Source() {
  static SelfExtractorHelperProcess::CompiledScriptSource source;
  return source;
}

std::string StringOption(const char* name) {
  OptionsManager* options = OptionsManager::GetInstance();
  return options ? options->GetStringOption(name) : std::string();
}

// A missing path, a folder and an empty path all give false.
bool IsFile(const std::string& path) {
  const win::DWORD attributes = win::GetFileAttributes(path.c_str());
  return attributes != win::INVALID_FILE_ATTRIBUTES &&
         (attributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

void SelfExtractorHelperProcess::SetCompiledScriptSource(CompiledScriptSource source) {
  std::lock_guard<std::mutex> lock(g_source_mutex);
  Source() = std::move(source);
}

SelfExtractorHelperProcess::SelfExtractorHelperProcess(TalvoraFile* file,
                                                       const StatusPtr& status,
                                                       std::uint64_t toc_offset,
                                                       std::string parameters)
    : SelfExtractorAddingGenericFilesProcess(status),
      file_(file),
      toc_offset_(toc_offset),
      parameters_(std::move(parameters)) {}

// The name is set before the base class initializes, so it is in place for it; without a file it
// is empty.
bool SelfExtractorHelperProcess::Initialize() {
  target_name_ = file_ ? file_->GetFilePath() : std::string();
  return SelfExtractorAddingGenericFilesProcess::Initialize();
}

// The first non-empty text wins: the constructor's parameters, the option, the ini file's
// parameters, then the default.
void SelfExtractorHelperProcess::AdjustMainParameters(std::string& parameters) {
  if (!parameters_.empty()) {
    parameters = parameters_;
    return;
  }
  const std::string option = StringOption(option_names::kSelfExtractingMainParameters);
  if (!option.empty())
    parameters = option;
  else if (parameters.empty())
    parameters = kDefaultParameters;
}

std::string SelfExtractorHelperProcess::GetIniPath() {
  return GetSelfExtractorIniPath();
}

void SelfExtractorHelperProcess::AddExtraFiles(SelfExtractor& extractor) {
  // The callback is copied under the lock and called after the lock is released. The mutex is not
  // recursive, so a callback that installs another one would otherwise deadlock.
  CompiledScriptSource source;
  {
    std::lock_guard<std::mutex> lock(g_source_mutex);
    source = Source();
  }
  if (source)
    AddScriptFiles(source(), extractor);
  for (const char* option : {option_names::kSelfExtractingTemplateToApplyWith,
                             option_names::kSelfExtractingXMLFileToApplyWith}) {
    const std::string path = StringOption(option);
    if (!path.empty())
      extractor.AddFile(path, 0, 1);
  }
  extractor.SetLeaveLastRunning(false);
}

void SelfExtractorHelperProcess::AddScriptFiles(const std::vector<std::string>& compiled_scripts,
                                                SelfExtractor& extractor) {
  const FilePath install(InstallPath::GetInstance().GetPath());
  for (const std::string& script : compiled_scripts) {
    const FilePath given(script);
    std::string path;
    switch (given.GetKind()) {
      case FilePath::kRelative:
        path = FilePath(install, script).GetString();
        break;
      case FilePath::kDriveAbsolute:
      case FilePath::kUNC:
        if (PathExists(script)) {
          path = script;
        } else {
          // A script that is no longer at its absolute path is looked for by its last folder and
          // name: "D:\Work\Scripts\a.bin" becomes "Scripts\a.bin" under the install folder.
          const FilePath folder = given.GetParent();
          const std::string name = script.substr(script.rfind('\\') + 1);
          const std::string folder_text = folder.GetString();
          const std::size_t slash = folder_text.rfind('\\');
          const std::string last_folder =
              slash == std::string::npos ? folder_text : folder_text.substr(slash + 1);
          path = FilePath(FilePath(install, last_folder), name).GetString();
        }
        break;
      // Other kinds of path leave the text empty, and the IsFile test below then skips the script.
      default:
        break;
    }
    if (IsFile(path))
      extractor.AddFile(path, 1, 1);
  }
}
