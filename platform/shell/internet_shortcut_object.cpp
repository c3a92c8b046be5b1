// The Internet shortcut object: a URL with a working folder, icon, hot key and show command, kept
// in the "[InternetShortcut]" section of a ".url" file. Saving writes only the keys of that
// section, so whatever else the file holds stays as it was.
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/com/class_factory.h"
#include "platform/com/runtime.h"
#include "platform/shell/link_support.h"
#include "platform/shell/shell_link.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/find_file.h"
#include "platform/win/profile.h"

namespace win {
namespace {

constexpr char kSection[] = "InternetShortcut";

// "scheme:..." with a scheme of at least two letters (so "C:\x" is no URL).
bool HasScheme(const std::string& url) {
  std::size_t colon = url.find(':');
  if (colon == std::string::npos || colon < 2)
    return false;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = url[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return false;
  }
  return true;
}

std::string ReadKey(const std::string& file, const char* key) {
  std::string buffer(4096, '\0');
  DWORD length = GetPrivateProfileString(kSection, key, "", buffer.data(),
                                         static_cast<DWORD>(buffer.size()), file.c_str());
  buffer.resize(length);
  return buffer;
}

class InternetShortcut : public ComObjectRoot,
                         public IUniformResourceLocatorA,
                         public IShellLinkA,
                         public IPersistFile {
 public:
  static const InterfaceEntry* InterfaceMap() {
    static const InterfaceEntry map[] = {
        InterfaceEntryOf<InternetShortcut, IUnknown, IUniformResourceLocatorA>(),
        InterfaceEntryOf<InternetShortcut, IUniformResourceLocatorA>(),
        InterfaceEntryOf<InternetShortcut, IShellLinkA>(),
        InterfaceEntryOf<InternetShortcut, IPersistFile>(),
        InterfaceEntryOf<InternetShortcut, IPersist, IPersistFile>(),
        {}};
    return map;
  }

  // IUniformResourceLocatorA
  HRESULT SetURL(const char* url, DWORD flags) override {
    std::lock_guard lock(mutex_);
    std::string text = url ? url : "";
    if (!text.empty() && !HasScheme(text)) {
      if (!(flags & (IURL_SETURL_FL_GUESS_PROTOCOL | IURL_SETURL_FL_USE_DEFAULT_PROTOCOL)))
        return URL_E_INVALID_SYNTAX;
      text = "http://" + text;
    }
    url_ = text;
    dirty_ = true;
    return S_OK;
  }
  HRESULT GetURL(char** url) override {
    if (!url)
      return E_POINTER;
    std::lock_guard lock(mutex_);
    *url = nullptr;
    if (url_.empty())
      return S_FALSE;
    auto* memory = static_cast<char*>(CoTaskMemAlloc(url_.size() + 1));
    if (!memory)
      return E_OUTOFMEMORY;
    std::memcpy(memory, url_.c_str(), url_.size() + 1);
    *url = memory;
    return S_OK;
  }
  HRESULT InvokeCommand(void*) override { return E_NOTIMPL; }

  // IShellLinkA: the path is the URL; an Internet shortcut has no ID list and no arguments.
  HRESULT GetPath(char* file, int size, WIN32_FIND_DATA* find_data, DWORD) override {
    std::lock_guard lock(mutex_);
    if (find_data)
      std::memset(find_data, 0, sizeof(*find_data));
    HRESULT result = CopyText(url_, file, size);
    return FAILED(result) ? result : url_.empty() ? S_FALSE : S_OK;
  }
  HRESULT GetIDList(ITEMIDLIST** id_list) override {
    if (id_list)
      *id_list = nullptr;
    return E_NOTIMPL;
  }
  HRESULT SetIDList(const ITEMIDLIST*) override { return E_NOTIMPL; }
  HRESULT GetDescription(char* name, int size) override { return CopyText("", name, size); }
  HRESULT SetDescription(const char*) override { return S_OK; }
  HRESULT GetWorkingDirectory(char* dir, int size) override {
    std::lock_guard lock(mutex_);
    return CopyText(working_dir_, dir, size);
  }
  HRESULT SetWorkingDirectory(const char* dir) override {
    std::lock_guard lock(mutex_);
    working_dir_ = dir ? dir : "";
    dirty_ = true;
    return S_OK;
  }
  HRESULT GetArguments(char* args, int size) override { return CopyText("", args, size); }
  HRESULT SetArguments(const char*) override { return S_OK; }
  HRESULT GetHotkey(WORD* hotkey) override {
    if (!hotkey)
      return E_POINTER;
    std::lock_guard lock(mutex_);
    *hotkey = hot_key_;
    return S_OK;
  }
  HRESULT SetHotkey(WORD hotkey) override {
    std::lock_guard lock(mutex_);
    hot_key_ = hotkey;
    dirty_ = true;
    return S_OK;
  }
  HRESULT GetShowCmd(int* show_cmd) override {
    if (!show_cmd)
      return E_POINTER;
    std::lock_guard lock(mutex_);
    *show_cmd = show_command_;
    return S_OK;
  }
  HRESULT SetShowCmd(int show_cmd) override {
    std::lock_guard lock(mutex_);
    show_command_ = show_cmd;
    dirty_ = true;
    return S_OK;
  }
  HRESULT GetIconLocation(char* icon_path, int size, int* icon_index) override {
    if (!icon_index)
      return E_POINTER;
    std::lock_guard lock(mutex_);
    *icon_index = icon_index_;
    return CopyText(icon_file_, icon_path, size);
  }
  HRESULT SetIconLocation(const char* icon_path, int icon_index) override {
    std::lock_guard lock(mutex_);
    icon_file_ = icon_path ? icon_path : "";
    icon_index_ = icon_index;
    dirty_ = true;
    return S_OK;
  }
  HRESULT SetRelativePath(const char*, DWORD) override { return S_OK; }
  HRESULT Resolve(HWND, DWORD) override { return S_OK; }
  HRESULT SetPath(const char* file) override { return SetURL(file, 0); }

  // IPersistFile
  HRESULT GetClassID(CLSID* clsid) override {
    if (!clsid)
      return E_POINTER;
    *clsid = CLSID_InternetShortcut;
    return S_OK;
  }
  HRESULT IsDirty() override {
    std::lock_guard lock(mutex_);
    return dirty_ ? S_OK : S_FALSE;
  }
  HRESULT Load(LPCOLESTR file_name, DWORD) override {
    auto name = AnsiFileName(file_name);
    if (!name)
      return E_INVALIDARG;
    DWORD attributes = GetFileAttributes(name->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
      return HRESULT_FROM_WIN32(GetLastError());
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
      return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    std::lock_guard lock(mutex_);
    url_ = ReadKey(*name, "URL");
    working_dir_ = ReadKey(*name, "WorkingDirectory");
    icon_file_ = ReadKey(*name, "IconFile");
    icon_index_ = static_cast<int>(GetPrivateProfileInt(kSection, "IconIndex", 0, name->c_str()));
    hot_key_ = static_cast<WORD>(GetPrivateProfileInt(kSection, "HotKey", 0, name->c_str()));
    show_command_ =
        static_cast<int>(GetPrivateProfileInt(kSection, "ShowCommand", 1, name->c_str()));
    file_ = *name;
    dirty_ = false;
    return S_OK;
  }
  HRESULT Save(LPCOLESTR file_name, BOOL remember) override {
    std::lock_guard lock(mutex_);
    std::string name;
    if (HRESULT chosen = ChooseSaveFile(file_name, file_, &name); FAILED(chosen))
      return chosen;
    auto write = [&](const char* key, const std::string& value, bool keep) {
      return WritePrivateProfileString(kSection, key, keep ? value.c_str() : nullptr, name.c_str());
    };
    bool ok = write("URL", url_, true) &&
              write("WorkingDirectory", working_dir_, !working_dir_.empty()) &&
              write("IconFile", icon_file_, !icon_file_.empty()) &&
              write("IconIndex", std::to_string(icon_index_), !icon_file_.empty()) &&
              write("HotKey", std::to_string(hot_key_), hot_key_ != 0) &&
              write("ShowCommand", std::to_string(show_command_), show_command_ != 1);
    if (!ok) {
      DWORD error = GetLastError();
      return HRESULT_FROM_WIN32(error ? error : ERROR_GEN_FAILURE);
    }
    if (remember || !file_name) {
      file_ = name;
      dirty_ = false;
    }
    return S_OK;
  }
  HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }
  HRESULT GetCurFile(LPOLESTR* file_name) override {
    std::lock_guard lock(mutex_);
    return CurrentFileText(file_, file_name);
  }

 private:
  std::mutex mutex_;
  std::string url_;
  std::string working_dir_;
  std::string icon_file_;
  int icon_index_ = 0;
  WORD hot_key_ = 0;
  int show_command_ = 1;
  std::string file_;
  bool dirty_ = false;
};

}  // namespace

HRESULT GetInternetShortcutClassObject(REFIID iid, void** object) {
  return CreateClassFactory<InternetShortcut>(iid, object);
}

}  // namespace win
