/*
 * Adds the files and programs listed in an INI file to an existing self-extracting file. Run goes
 * through Initialize, Execute and Finish; Execute opens the target, reads its table into
 * extractor_, adds the INI sections and extra files to it, and then has everything appended with a
 * new table. The status object carries progress and cancellation, and a failure is recorded there
 * as a cancellation too. FinishTargetFile is told where the valid table ends, the new one after
 * success or the old one if none was written.
 */
#include "engine/kyvfile/self_extractor_adding_generic_files_process.h"

#include <vector>

#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/storage/engine_strings.h"
#include "platform/mfc/exception.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "shared/errors/string_utility.h"
#include "shared/files/default_file_names.h"
#include "shared/files/talvora_file.h"
#include "shared/logs/log_manager.h"
#include "shared/paths/file_path.h"
#include "shared/paths/folder_iterator.h"
#include "shared/paths/ini_names.h"
#include "shared/paths/ini_value.h"
#include "shared/paths/install_path.h"

namespace {

constexpr char kMainSection[] = "Main";
constexpr char kLaunchKey[] = "Launch";
constexpr char kParametersKey[] = "Parameters";
constexpr char kShellKey[] = "Shell";
constexpr char kTooLargeLine[] = "File too large for a self-extracting file: ";

bool SameName(const std::string& name, const char* other) {
  return StringUtility::CompareNoCase(name, other) == 0;
}

std::string IniPathOption(const char* option, const char* default_name) {
  OptionsManager* options = OptionsManager::GetInstance();
  // Without an options manager the path is empty, the same as an option set to an empty text, and
  // MakePath gets only the default name to work with.
  const std::string path = options ? options->GetStringOption(option) : std::string();
  return DefaultFileNames::GetInstance().MakePath(path, default_name, "ini",
                                                  DefaultFileNames::kInstallFolder, true);
}

void WriteErrorLines(const std::string& line) {
  if (LogManager* logs = LogManager::GetInstance()) {
    logs->GetDebugLog().Write(line, 0);
    logs->GetEventLog().Write(line, 0);
  }
}

}  // namespace

std::string GetSelfExtractorIniPath() {
  return IniPathOption(option_names::kSelfExtractingIniPath,
                       "Self Extractor Files\\SelfExtractingFileList.ini");
}

std::string GetSelfExtractorUndoIniPath() {
  return IniPathOption(option_names::kSelfExtractingUndoIniPath,
                       "Self Extractor Files\\SelfExtractingUndoFileList.ini");
}

SelfExtractorAddingGenericFilesProcess::SelfExtractorAddingGenericFilesProcess(
    const StatusPtr& status)
    : ExecStatusProcess(2, status) {}

bool SelfExtractorAddingGenericFilesProcess::Initialize() {
  GetStatus()->Reset();
  GetStatus()->SetRange(0, 0);
  GetStatus()->SetJoinStatusText(" ");
  return ExecStatusProcess::Initialize();
}

void SelfExtractorAddingGenericFilesProcess::Finish() {
  ExecStatusProcess::Finish();
}

bool SelfExtractorAddingGenericFilesProcess::Run() {
  if (!Initialize())
    return false;
  // Finish runs whether or not Execute succeeded, but not when Initialize refused.
  const bool succeeded = Execute();
  Finish();
  return succeeded;
}

// Adds nothing here. Execute calls it after the INI sections and before the copying, so files
// added at this point go into the same table.
void SelfExtractorAddingGenericFilesProcess::AddExtraFiles(SelfExtractor&) {}

bool SelfExtractorAddingGenericFilesProcess::Execute() {
  ExecStatusProcess::Execute();
  const StatusPtr status = GetStatus();
  StatusPtr child = status->CreateChildStatus(true);
  child->SetStatusText(kPreparingString);
  TalvoraFile* target = OpenTargetFile();
  bool read = false;
  try {
    const std::uint64_t offset = target ? GetTocOffset() : 0;
    // An offset of 0 stands for no table. The test comes first, so a null target is not
    // dereferenced: its offset was set to 0 above.
    read = offset != 0 && extractor_.ReadExistingToc(*target, offset) == SelfExtractor::kDone;
  } catch (const mfc::CException&) {
    read = false;
  }
  // Nothing has been written at this point, so this ends without Abort and without
  // FinishTargetFile.
  if (!read) {
    succeeded_ = false;
    status->SetFinished(true);
    return false;
  }
  try {
    bool aborted = IsCancelled();
    if (!aborted) {
      // Has to precede AddIniSections, which takes a section other than Main only if the option of
      // the same name is on.
      if (OptionsManager* options = OptionsManager::GetInstance())
        options->SetBoolOption(option_names::kSelfExtractingIncludeKYVLibraryInstaller, true,
                               false);
      aborted = !AddIniSections();
    }
    if (!aborted) {
      OptionsManager* options = OptionsManager::GetInstance();
      // Set before the append, because the flag belongs to the table that is written there.
      extractor_.SetAutomaticCleanup(
          options && options->GetBoolOption(option_names::kSelfExtractingAutomaticCleanup));
      AddExtraFiles(extractor_);
      // The last look at cancellation before the copying; AppendFilesAndWriteToc gets no call back
      // here and does not ask by itself.
      aborted = IsCancelled();
    }
    if (!aborted) {
      child->SetStatusText(std::string());
      child->SetStatusText(kAddingFilesString);
      if (extractor_.AppendFilesAndWriteToc(*target) == SelfExtractor::kDone) {
        FinishTargetFile(extractor_.GetTocEndOffset());
      } else {
        // Fetched before Abort, since the logging there may make system calls that replace the
        // last error.
        status->SetErrorCode(win::GetLastError());
        aborted = true;
      }
    }
    if (aborted)
      Abort();
  } catch (const mfc::CException&) {
    Abort();
  }
  // Abort marks the status as cancelled, so this one test covers a failure as well as a
  // cancellation by the user.
  succeeded_ = !status->IsCancelled();
  status->SetFinished(true);
  return succeeded_;
}

void SelfExtractorAddingGenericFilesProcess::Abort() {
  if (LogManager* logs = LogManager::GetInstance())
    logs->GetEventLog().SetContext(LoadEngineString(kGeneralErrorsString));
  // A cancellation by the user is no error and gets no error lines. Any other failure is logged
  // and then marked as cancelled, which makes Execute return false.
  if (!IsCancelled()) {
    WriteErrorLines(LoadEngineString(kStoringExceptionString));
    GetStatus()->SetCancelled(true);
  }
  // Without a new table the old one stays the file's table.
  const std::uint64_t end = extractor_.GetTocEndOffset();
  FinishTargetFile(end != 0 ? end : GetTocOffset());
}

// Returns false only on cancellation, and then leaves the program lists read from the existing
// table in place. Otherwise the lists collected here replace them, even when they are empty.
bool SelfExtractorAddingGenericFilesProcess::AddIniSections() {
  const std::string ini = GetIniPath();
  const FilePath ini_file(ini);
  OptionsManager* options = OptionsManager::GetInstance();
  std::vector<std::string> programs;
  std::vector<std::string> parameters;
  const IniNameBuffer sections = ReadIniNames(nullptr, ini);
  int position = 0;
  for (std::string section = IniNameAt(sections, &position); !section.empty();
       section = IniNameAt(sections, &position)) {
    const bool main = SameName(section, kMainSection);
    // Main is always taken. Any other section needs the option named like it, so without an
    // options manager only Main is left.
    if (!main && !(options && options->GetBoolOption(section)))
      continue;
    const std::string launch = IniValue(ini_file, section, kLaunchKey).GetString();
    // A section without a program to launch is left out whole, its files included.
    if (launch.empty())
      continue;
    std::string section_parameters = IniValue(ini_file, section, kParametersKey).GetString();
    if (main)
      AdjustMainParameters(section_parameters);
    programs.push_back(launch);
    // Added even when empty, so that programs and parameters keep matching by index.
    parameters.push_back(section_parameters);
    const IniNameBuffer keys = ReadIniNames(section.c_str(), ini);
    int key_position = 0;
    for (std::string key = IniNameAt(keys, &key_position); !key.empty();
         key = IniNameAt(keys, &key_position)) {
      // These three keys are settings of the section; the value of any other key is the path of a
      // file or folder to ship, whatever the key is called.
      if (SameName(key, kLaunchKey) || SameName(key, kParametersKey) || SameName(key, kShellKey))
        continue;
      const std::string value = IniValue(ini_file, section, key).GetString();
      if (value.empty())
        continue;
      std::int32_t folders_kept = 0;
      // Counted in the value as written, before it is completed below: Docs\a.txt keeps 1 however
      // deep the install folder lies, and C:\A\b.txt keeps 2.
      for (const char c : value)
        folders_kept += c == '\\' ? 1 : 0;
      FilePath path(value);
      switch (path.GetKind()) {
        case FilePath::kUNC:
          // The two leading backslashes separate no folders: \\srv\share\d\f.txt has five and
          // keeps 3.
          folders_kept -= 2;
          break;
        case FilePath::kRelative:
          path = FilePath(FilePath(InstallPath::GetInstance().GetPath()), value);
          break;
        case FilePath::kRooted:
        case FilePath::kDriveRelative:
          path.SetKind(FilePath::kDriveAbsolute);
          break;
        default:
          break;
      }
      // The result is not used, so a listed path that does not exist is passed over; only
      // cancellation ends the loop.
      AddFileOrFolder(path.GetString(), folders_kept);
      if (IsCancelled())
        return false;
    }
  }
  extractor_.SetPrograms(std::move(programs), std::move(parameters));
  return true;
}

// Walks folders recursively. False means that the path has no attributes to read or that the user
// cancelled, and it also ends the walk of the folder above.
bool SelfExtractorAddingGenericFilesProcess::AddFileOrFolder(const std::string& path,
                                                             std::int32_t folders_kept) {
  GetStatus()->SetStatusText(path);
  const win::DWORD attributes = win::GetFileAttributes(path.c_str());
  if (attributes == win::INVALID_FILE_ATTRIBUTES)
    return false;
  if (attributes & win::FILE_ATTRIBUTE_DIRECTORY) {
    for (FolderIterator entry{FilePath(path)}; entry.IsValid(); ++entry) {
      // One more folder level is kept for each step down, as if the full path had been listed:
      // from Docs with 0, Docs\sub gets 1 and Docs\sub\a.txt gets 2.
      if (!AddFileOrFolder(entry->GetFilePath().GetString(), folders_kept + 1))
        return false;
    }
  } else {
    bool too_large = false;
    // Only the size is reported. Other refusals, such as a file already added through another
    // section, pass without a line, and none of them makes the result false.
    if (!extractor_.AddFile(path, folders_kept, 1, &too_large) && too_large)
      WriteErrorLines(kTooLargeLine + path);
  }
  return !IsCancelled();
}
