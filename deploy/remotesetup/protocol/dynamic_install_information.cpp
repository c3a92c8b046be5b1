/*
 * Builds the offer by walking the setup program's folder, carries it through an archive in either
 * direction and tells whether a path belongs to it. Listed paths keep the root in front, so a
 * receiver can cut it off again. The serving side checks each requested path against the same
 * list.
 */
#include "deploy/remotesetup/protocol/dynamic_install_information.h"

#include "platform/mfc/archive.h"
#include "platform/win/files.h"
#include "shared/paths/file_path.h"
#include "shared/paths/folder_iterator.h"

DynamicInstallInformation::DynamicInstallInformation(const std::string& launch_file,
                                                     const std::string& command_line)
    : command_line_(command_line) {
  // C:\Setup\run.exe splits into the root C:\Setup and the launch file run.exe. A bare name leaves
  // the root empty, and then no files are collected.
  const std::size_t separator = launch_file.find_last_of("\\/");
  if (separator == std::string::npos) {
    launch_file_ = launch_file;
    return;
  }
  root_ = launch_file.substr(0, separator);
  launch_file_ = launch_file.substr(separator + 1);
  if (!root_.empty())
    CollectFiles(root_);
}

void DynamicInstallInformation::CollectFiles(const std::string& folder) {
  for (FolderIterator entry{FilePath(folder)}; entry.IsValid(); ++entry) {
    const std::string path = folder + "\\" + entry->GetFileName();
    if (entry->GetFindData().dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY)
      CollectFiles(path);
    else
      files_.push_back(path);
  }
}

bool DynamicInstallInformation::IsListed(const std::string& path) const {
  const FilePath wanted(path);
  for (const std::string& file : files_) {
    if (FilePath(file) == wanted)
      return true;
  }
  return false;
}

void DynamicInstallInformation::Serialize(mfc::CArchive& archive) {
  if (archive.IsStoring()) {
    archive << root_ << launch_file_ << command_line_;
    archive << static_cast<win::DWORD>(files_.size());
    for (const std::string& file : files_)
      archive << file;
    return;
  }
  // Fields must be read in the order they are stored above. The list is cleared first, so reading
  // replaces earlier files rather than adding to them.
  archive >> root_ >> launch_file_ >> command_line_;
  win::DWORD count = 0;
  archive >> count;
  files_.clear();
  for (win::DWORD index = 0; index < count; ++index) {
    std::string file;
    archive >> file;
    files_.push_back(std::move(file));
  }
}
