#include "shared/files/url_shortcut_file.h"

#include "platform/com/runtime.h"
#include "platform/shell/shell_link.h"

URLShortcutFile::URLShortcutFile(const FilePath& path, bool read_only)
    : ShortcutFile(path, read_only) {}

URLShortcutFile::URLShortcutFile(const URLShortcutFile& other) : ShortcutFile(other) {}

URLShortcutFile& URLShortcutFile::operator=(const URLShortcutFile& other) {
  if (this != &other) {
    URLShortcutFile::Close();
    ShortcutFile::operator=(other);
  }
  return *this;
}

URLShortcutFile::~URLShortcutFile() {
  URLShortcutFile::Close();
}

void URLShortcutFile::Close() {
  locator_ = nullptr;
  ShortcutFile::Close();
}

bool URLShortcutFile::Open() {
  InitializeCom();
  if (win::CoCreateInstance(win::CLSID_InternetShortcut, nullptr, win::CLSCTX_INPROC_SERVER,
                            win::IID_IUniformResourceLocatorA,
                            locator_.ReleaseAndGetVoidAddressOf()) < 0 ||
      locator_->QueryInterface(link_.ReleaseAndGetAddressOf()) < 0 ||
      locator_->QueryInterface(file_.ReleaseAndGetAddressOf()) < 0) {
    Close();
    return false;
  }
  return true;
}

bool URLShortcutFile::Load() {
  return Open() && LoadFile();
}

bool URLShortcutFile::GetIDList(win::ITEMIDLIST**) {
  return false;
}

bool URLShortcutFile::SetIDList(const win::ITEMIDLIST*) {
  return true;
}

bool URLShortcutFile::SetTargetPath(const std::string& url) {
  return IsWritable() &&
         locator_->SetURL(url.c_str(), win::IURL_SETURL_FL_USE_DEFAULT_PROTOCOL) >= 0;
}

std::string URLShortcutFile::GetTargetPath() {
  if (!locator_)
    return {};
  char* url = nullptr;
  if (locator_->GetURL(&url) < 0 || !url)
    return {};
  std::string text(url);
  win::CoTaskMemFree(url);
  return text;
}
