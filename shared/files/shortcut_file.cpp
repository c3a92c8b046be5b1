#include "shared/files/shortcut_file.h"

#include "platform/com/runtime.h"
#include "platform/shell/shell_link.h"
#include "platform/win/codepage.h"

namespace {

constexpr int kPathSize = 260;

std::string TextOf(const char* buffer, win::HRESULT result) {
  return result >= 0 ? std::string(buffer) : std::string();
}

}  // namespace

ShortcutFile::ShortcutFile(const FilePath& path, bool read_only)
    : read_only_(read_only), path_(path) {}

ShortcutFile::ShortcutFile(const ShortcutFile& other) : read_only_(false), path_(other.path_) {}

ShortcutFile& ShortcutFile::operator=(const ShortcutFile& other) {
  if (this != &other) {
    Close();
    path_ = other.path_;
  }
  return *this;
}

ShortcutFile::~ShortcutFile() {
  ShortcutFile::Close();
}

void ShortcutFile::ReleaseInterfaces() {
  link_ = nullptr;
  file_ = nullptr;
}

void ShortcutFile::Close() {
  ReleaseInterfaces();
  if (com_initialized_) {
    com_initialized_ = false;
    win::CoUninitialize();
  }
}

void ShortcutFile::InitializeCom() {
  // A thread already in another apartment kind refuses; COM is usable there all the same.
  if (!com_initialized_)
    com_initialized_ = win::CoInitialize(nullptr) >= 0;
}

bool ShortcutFile::Open() {
  InitializeCom();
  if (win::CoCreateInstance(win::CLSID_ShellLink, nullptr, win::CLSCTX_INPROC_SERVER,
                            win::IID_IShellLinkA, link_.ReleaseAndGetVoidAddressOf()) < 0 ||
      link_->QueryInterface(file_.ReleaseAndGetAddressOf()) < 0) {
    Close();
    return false;
  }
  return true;
}

bool ShortcutFile::LoadFile() {
  std::u16string name = win::AnsiToWide(path_.GetString());
  win::DWORD mode = read_only_ ? win::STGM_READ : win::STGM_READWRITE | win::STGM_SHARE_EXCLUSIVE;
  if (file_->Load(name.c_str(), mode) < 0) {
    Close();
    return false;
  }
  return true;
}

bool ShortcutFile::Load() {
  return Open() && LoadFile();
}

bool ShortcutFile::Save() {
  if (!IsWritable())
    return false;
  std::u16string name = win::AnsiToWide(path_.GetString());
  return file_->Save(name.c_str(), win::TRUE) >= 0;
}

bool ShortcutFile::IsOpen() const {
  return link_ && file_;
}

bool ShortcutFile::IsWritable() const {
  return IsOpen() && !read_only_;
}

bool ShortcutFile::GetIDList(win::ITEMIDLIST** id_list) {
  return IsOpen() && link_->GetIDList(id_list) >= 0;
}

bool ShortcutFile::SetIDList(const win::ITEMIDLIST* id_list) {
  return IsWritable() && link_->SetIDList(id_list) >= 0;
}

bool ShortcutFile::SetTargetPath(const std::string& path) {
  if (path.empty())
    return true;
  return IsWritable() && link_->SetPath(path.c_str()) >= 0;
}

std::string ShortcutFile::GetTargetPath() {
  if (!IsOpen())
    return {};
  char buffer[kPathSize] = {};
  return TextOf(buffer, link_->GetPath(buffer, kPathSize, nullptr, 0));
}

std::string ShortcutFile::GetArguments() {
  if (!IsOpen())
    return {};
  char buffer[kPathSize] = {};
  return TextOf(buffer, link_->GetArguments(buffer, kPathSize));
}

std::string ShortcutFile::GetWorkingDirectory() {
  if (!IsOpen())
    return {};
  char buffer[kPathSize] = {};
  return TextOf(buffer, link_->GetWorkingDirectory(buffer, kPathSize));
}

std::string ShortcutFile::GetIconLocation(int* index) {
  int icon_index = 0;
  std::string path;
  if (IsOpen()) {
    char buffer[kPathSize] = {};
    path = TextOf(buffer, link_->GetIconLocation(buffer, kPathSize, &icon_index));
  }
  if (index)
    *index = icon_index;
  return path;
}

bool ShortcutFile::SetArguments(const std::string& arguments) {
  return IsWritable() && link_->SetArguments(arguments.c_str()) >= 0;
}

bool ShortcutFile::SetWorkingDirectory(const std::string& folder) {
  return IsWritable() && link_->SetWorkingDirectory(folder.c_str()) >= 0;
}

bool ShortcutFile::SetIconLocation(const std::string& path, int index) {
  return IsWritable() && link_->SetIconLocation(path.c_str(), index) >= 0;
}

bool ShortcutFile::SetRelativePath(const std::string& path) {
  return IsWritable() && link_->SetRelativePath(path.c_str(), 0) >= 0;
}

bool ShortcutFile::Resolve(win::HWND window, win::DWORD flags) {
  if (!IsWritable())
    return false;
  if (flags == 0) {
    flags = win::SLR_ANY_MATCH | win::SLR_UPDATE;
    if (!window)
      flags |= win::SLR_NO_UI;
  }
  return link_->Resolve(window, flags) >= 0;
}
