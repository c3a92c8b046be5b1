#include "shared/files/default_file_names.h"

#include <vector>

#include "platform/res/afx_resource.h"
#include "platform/res/resource.h"
#include "platform/win/files.h"
#include "platform/win/paths.h"
#include "shared/files/volume_access.h"
#include "shared/paths/file_path.h"
#include "shared/paths/install_path.h"
#include "shared/process/variable_str_translation_process.h"

namespace {

// The engine's texts, with what they say when the engine's string table is not loaded.
struct EngineText {
  unsigned id;
  const char* text;
};
constexpr EngineText kLogBaseName = {9508, "%KYV_machine_name%_KYVEvent.log"};
constexpr EngineText kUndoBaseName = {9599, "%KYV_machine_name%_KYVChanges"};
constexpr EngineText kKYVFileBaseName = {9657, "%KYV_machine_name%%KYV_date%_%KYV_time%"};
constexpr EngineText kTemplateBaseName = {9658, "MyKYVTemplate.qmt"};
constexpr EngineText kLogsFolderName = {9659, "Logs"};

std::string LoadText(unsigned id, const char* fallback) {
  return win::LoadStringText(mfc::AfxGetResourceHandle(), id).value_or(fallback);
}

bool HoldsVariable(const std::string& text) {
  return text.find(VariableStrTranslationProcess::GetDelimiters()) != std::string::npos;
}

std::string Translated(std::string text) {
  if (HoldsVariable(text))
    VariableStrTranslationProcess::Translate(text);
  return text;
}

FilePath Absolute(const std::string& path) {
  FilePath absolute(path);
  if (absolute.GetKind() != FilePath::kDriveAbsolute && absolute.GetKind() != FilePath::kUNC)
    absolute.SetKind(FilePath::kDriveAbsolute);
  return absolute;
}

// Whether a file can be made in `folder`: a temporary file is made there and deleted again.
bool CanCreateFileIn(const std::string& folder) {
  std::vector<char> name(win::MAX_PATH + 1);
  if (win::GetTempFileName(folder.c_str(), "kyv", 0, name.data()) == 0)
    return false;
  win::DeleteFile(name.data());
  return true;
}

std::string ShortenIn(const std::string& path, const std::string& folder) {
  const FilePath file(path);
  if (FilePath(file.GetParent()) == FilePath(folder))
    return file.GetLastComponent();
  return path;
}

}  // namespace

DefaultFileNames& DefaultFileNames::GetInstance() {
  static DefaultFileNames instance;
  return instance;
}

std::string DefaultFileNames::MakePath(const std::string& path,
                                       const std::string& base_name,
                                       const std::string& extension,
                                       int folder_kind,
                                       bool translate) {
  const std::string text = path.empty() ? base_name : path;
  FilePath result;
  switch (FilePath(Translated(text)).GetKind()) {
    case FilePath::kRelative:
      result = FilePath(FilePath(GetDefaultFolder(folder_kind)), text);
      break;
    case FilePath::kRooted:
    case FilePath::kDriveRelative:
      result = Absolute(text);
      break;
    default:
      result = FilePath(text);
      break;
  }
  if (result.GetExtension().empty())
    result.SetExtension(extension);
  return translate ? Translated(result.GetString()) : result.GetString();
}

std::string DefaultFileNames::MakeKYVFilePath(const std::string& path,
                                              bool translate,
                                              bool self_extracting) {
  return MakePath(path, GetKYVFileBaseName(), self_extracting ? "exe" : "kyv", kPersonalFolder,
                  translate);
}

std::string DefaultFileNames::MakeLogFilePath(const std::string& path, bool translate) {
  return MakePath(path, GetLogBaseName(), "log", kLocalLogFolder, translate);
}

std::string DefaultFileNames::MakeTemplateFilePath(const std::string& path, bool translate) {
  return MakePath(path, GetTemplateBaseName(), "qmt", kPersonalFolder, translate);
}

std::string DefaultFileNames::MakeUndoFilePath(const std::string& path,
                                               bool translate,
                                               bool self_extracting) {
  return MakePath(path, GetUndoBaseName(), self_extracting ? "exe" : "undo", kUndoFolder,
                  translate);
}

std::string DefaultFileNames::GetDefaultFolder(int folder_kind) {
  switch (folder_kind) {
    case kInstallFolder:
      return Absolute(InstallPath::GetInstance().GetPath()).GetString();
    case kLogFolder:
      return GetLogFolder(false);
    case kLocalLogFolder:
      return GetLogFolder(true);
    default:
      return GetPersonalFolder();
  }
}

std::string DefaultFileNames::GetLogFolder(bool remote_rule) {
  const std::string install = InstallPath::GetInstance().GetPath();
  const bool remote = remote_rule && VolumeAccess(install).Type() == VolumeAccess::kRemote;
  FilePath folder =
      !remote && CanCreateFileIn(install) ? Absolute(install) : FilePath(GetPersonalFolder());
  folder.Append(LoadText(kLogsFolderName.id, kLogsFolderName.text));
  return folder.GetString();
}

std::string DefaultFileNames::GetPersonalFolder() {
  return Absolute(FilePath::GetPersonalFolder().GetString()).GetString();
}

std::string DefaultFileNames::ShortenLogPath(const std::string& path) {
  return ShortenIn(path, GetLogFolder(false));
}

std::string DefaultFileNames::ShortenPersonalPath(const std::string& path) {
  return ShortenIn(path, GetPersonalFolder());
}

std::string DefaultFileNames::GetBaseName(std::string& name, unsigned id, const char* fallback) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (name.empty())
    name = LoadText(id, fallback);
  return name;
}

void DefaultFileNames::SetBaseName(std::string& name, const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  name = value;
}

std::string DefaultFileNames::GetKYVFileBaseName() {
  return GetBaseName(kyv_file_base_name_, kKYVFileBaseName.id, kKYVFileBaseName.text);
}

std::string DefaultFileNames::GetLogBaseName() {
  return GetBaseName(log_base_name_, kLogBaseName.id, kLogBaseName.text);
}

std::string DefaultFileNames::GetTemplateBaseName() {
  return GetBaseName(template_base_name_, kTemplateBaseName.id, kTemplateBaseName.text);
}

std::string DefaultFileNames::GetUndoBaseName() {
  return GetBaseName(undo_base_name_, kUndoBaseName.id, kUndoBaseName.text);
}

void DefaultFileNames::SetKYVFileBaseName(const std::string& name) {
  SetBaseName(kyv_file_base_name_, name);
}

void DefaultFileNames::SetLogBaseName(const std::string& name) {
  SetBaseName(log_base_name_, name);
}

void DefaultFileNames::SetTemplateBaseName(const std::string& name) {
  SetBaseName(template_base_name_, name);
}

void DefaultFileNames::SetUndoBaseName(const std::string& name) {
  SetBaseName(undo_base_name_, name);
}
