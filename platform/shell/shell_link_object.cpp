// The shell link object: a ShellLinkData edited through IShellLinkA and kept in a ".lnk" file
// through IPersistFile.
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/com/class_factory.h"
#include "platform/com/runtime.h"
#include "platform/shell/link_support.h"
#include "platform/shell/shell_link.h"
#include "platform/shell/shell_link_data.h"
#include "platform/win/codepage.h"
#include "platform/win/environment.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/find_file.h"

namespace win {
namespace {

// Names compare without regard to case, byte by byte. The sizes are compared first because
// std::equal walks `b` for as long as `a` lasts. The casts matter because std::tolower is
// undefined for negative values, which a signed char gives for bytes such as 0xE9.
bool NamesMatch(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Empty pieces are dropped, so "C:\\Tools\\" gives "C:" and "Tools", and "\\\\SERVER\\share" gives
// "SERVER" and "share". The leading pair of backslashes is lost here; JoinRelative puts it back
// itself.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // `start` may equal the size after a trailing backslash. For "C:\\" it becomes 3, the last round
  // finds an empty piece and then `start` is 4, which ends the loop.
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos)
      end = path.size();
    if (end > start)
      parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// `target` relative to the folder that holds `from` (".\x", "..\y\x"); nothing when they do not
// share a root.
std::optional<std::string> RelativePath(const std::string& from, const std::string& target) {
  auto base = Components(from);
  auto parts = Components(target);
  // A link without a target has no components and ends here too, before pop_back could meet an
  // empty vector.
  if (base.empty() || parts.empty() || !NamesMatch(base[0], parts[0]))
    return std::nullopt;
  // The last component is the link file itself, and only its folder counts. From
  // "C:\\Links\\tool.lnk" to "C:\\Tools\\tool.exe", `base` becomes "C:", "Links" and `common` 1,
  // so one step up plus the rest gives "..\\Tools\\tool.exe".
  base.pop_back();
  std::size_t common = 0;
  while (common < base.size() && common < parts.size() && NamesMatch(base[common], parts[common]))
    ++common;
  std::string relative;
  for (std::size_t i = common; i < base.size(); ++i)
    relative += "..\\";
  // No step up means the target lies in the link's folder or below it, as in ".\\tool.exe".
  if (relative.empty())
    relative = ".\\";
  for (std::size_t i = common; i < parts.size(); ++i)
    relative += parts[i] + (i + 1 < parts.size() ? "\\" : "");
  return relative;
}

// The folder of `file` joined with `relative`, ".." and "." steps taken.
std::string JoinRelative(const std::string& file, const std::string& relative) {
  auto parts = Components(file);
  if (!parts.empty())
    parts.pop_back();
  for (const auto& part : Components(relative)) {
    if (part == "..") {
      // The first component, the drive or server, is never removed, so surplus ".." steps stay at
      // the root.
      if (parts.size() > 1)
        parts.pop_back();
    } else if (part != ".") {
      parts.push_back(part);
    }
  }
  std::string path;
  // A single remaining component gets a trailing backslash, which makes a drive root "C:\\" and
  // not "C:", the drive's current folder.
  for (std::size_t i = 0; i < parts.size(); ++i)
    path += parts[i] + (i + 1 < parts.size() || parts.size() == 1 ? "\\" : "");
  // Components dropped the leading backslashes of a network path, so they are restored from the
  // link file's own path.
  if (file.rfind("\\\\", 0) == 0)
    path = "\\\\" + path;
  return path;
}

// `text` with its %VARIABLES% replaced from the environment; unchanged when that fails.
std::string ExpandVariables(const std::string& text) {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    DWORD needed =
        ExpandEnvironmentStrings(text.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (needed == 0)
      return text;
    // The returned count includes the terminating null, so a count equal to the buffer size still
    // fits. A larger one is the size to retry with, and the loop covers a value that grows between
    // two calls.
    if (needed <= buffer.size())
      return buffer.data();
    buffer.resize(needed);
  }
}

// One percent sign is enough; no matching second one is looked for.
bool HasVariables(const std::string& text) {
  return text.find('%') != std::string::npos;
}

// Folders count as well, since having attributes is the whole test.
bool FileExists(const std::string& path) {
  return !path.empty() && GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Methods that touch the link, its file name or the dirty flag hold `mutex_` while they do so. The
// mutex is not recursive, so a method that already holds it must not call another one that locks,
// Get and Set included.
class ShellLink : public ComObjectRoot, public IShellLinkA, public IPersistFile {
 public:
  // Both base interfaces derive from IUnknown, so the entry names IShellLinkA as the one to go
  // through. COM identity requires the same IUnknown pointer for every query on one object.
  static const InterfaceEntry* InterfaceMap() {
    static const InterfaceEntry map[] = {InterfaceEntryOf<ShellLink, IUnknown, IShellLinkA>(),
                                         InterfaceEntryOf<ShellLink, IShellLinkA>(),
                                         InterfaceEntryOf<ShellLink, IPersistFile>(),
                                         InterfaceEntryOf<ShellLink, IPersist, IPersistFile>(),
                                         {}};
    return map;
  }

  // IShellLinkA
  // A link whose target is only in its environment-variable block answers that target, expanded
  // unless the raw path is asked for.
  HRESULT GetPath(char* file, int size, WIN32_FIND_DATA* find_data, DWORD flags) override {
    std::lock_guard lock(mutex_);
    std::string target = ShellLinkTargetPath(link_);
    if (target.empty() && (link_.flags & kHasExpString)) {
      if (auto raw = ExtraDataTarget(link_, kEnvironmentVariableBlock))
        target = (flags & SLGP_RAWPATH) ? *raw : ExpandVariables(*raw);
    }
    if (find_data) {
      // Only the attributes, the low size and the name are filled in; the times and the other
      // fields stay zero.
      std::memset(find_data, 0, sizeof(*find_data));
      find_data->dwFileAttributes = link_.file_attributes;
      find_data->nFileSizeLow = link_.file_size;
      // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
      // the name. A target such as "D:\\" gives an empty name.
      std::string name = target.substr(target.find_last_of('\\') + 1);
      CopyText(name, find_data->cFileName, sizeof(find_data->cFileName));
    }
    // A failed copy outranks the S_FALSE that reports an empty target.
    HRESULT result = CopyText(target, file, size);
    return FAILED(result) ? result : target.empty() ? S_FALSE : S_OK;
  }
  // The list is a fresh task memory block that the caller frees with CoTaskMemFree. The out
  // pointer is cleared first, so it is null whenever S_FALSE or E_OUTOFMEMORY is returned.
  HRESULT GetIDList(ITEMIDLIST** id_list) override {
    if (!id_list)
      return E_POINTER;
    std::lock_guard lock(mutex_);
    *id_list = nullptr;
    if (!link_.id_list)
      return S_FALSE;
    *id_list = TaskMemoryIDList(*link_.id_list);
    return *id_list ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT SetIDList(const ITEMIDLIST* id_list) override {
    if (!id_list)
      return E_INVALIDARG;
    // The list is read in full before anything changes, so a malformed one leaves the link as it
    // was.
    auto items = ReadIDList(id_list);
    if (!items)
      return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    if (auto path = IDListPath(*items)) {
      SetShellLinkTargetPath(link_, *path);
    } else {
      // A list that names no file system path has no link info to match. The old one has to go
      // because ShellLinkTargetPath asks the link info before the ID list.
      link_.link_info.reset();
      ForgetTargetDescriptions(link_);
    }
    // This comes last because SetShellLinkTargetPath makes an ID list of its own from the path;
    // the caller's items replace it and are kept exactly. It also moves from `items`, which
    // IDListPath has to read first.
    link_.id_list = std::move(*items);
    dirty_ = true;
    return S_OK;
  }
  HRESULT GetDescription(char* name, int size) override { return Get(link_.name, name, size); }
  HRESULT SetDescription(const char* name) override { return Set(link_.name, name); }
  HRESULT GetWorkingDirectory(char* dir, int size) override {
    return Get(link_.working_dir, dir, size);
  }
  HRESULT SetWorkingDirectory(const char* dir) override { return Set(link_.working_dir, dir); }
  HRESULT GetArguments(char* args, int size) override { return Get(link_.arguments, args, size); }
  HRESULT SetArguments(const char* args) override { return Set(link_.arguments, args); }
  HRESULT GetHotkey(WORD* hotkey) override {
    if (!hotkey)
      return E_POINTER;
    std::lock_guard lock(mutex_);
    *hotkey = link_.hot_key;
    return S_OK;
  }
  HRESULT SetHotkey(WORD hotkey) override {
    std::lock_guard lock(mutex_);
    link_.hot_key = hotkey;
    dirty_ = true;
    return S_OK;
  }
  HRESULT GetShowCmd(int* show_cmd) override {
    if (!show_cmd)
      return E_POINTER;
    std::lock_guard lock(mutex_);
    *show_cmd = static_cast<int>(link_.show_command);
    return S_OK;
  }
  HRESULT SetShowCmd(int show_cmd) override {
    std::lock_guard lock(mutex_);
    link_.show_command = static_cast<std::uint32_t>(show_cmd);
    dirty_ = true;
    return S_OK;
  }
  HRESULT GetIconLocation(char* icon_path, int size, int* icon_index) override {
    if (!icon_index)
      return E_POINTER;
    std::lock_guard lock(mutex_);
    *icon_index = link_.icon_index;
    return CopyText(link_.icon_location.value_or(""), icon_path, size);
  }
  // An icon path with %VARIABLES% is also kept in the icon environment block; any other icon
  // drops that block, which would otherwise still name the old icon.
  HRESULT SetIconLocation(const char* icon_path, int icon_index) override {
    std::lock_guard lock(mutex_);
    // A null path is treated as an empty one and clears the icon, while the index is still stored.
    const std::string icon = icon_path ? icon_path : "";
    if (!icon.empty())
      link_.icon_location = icon;
    else
      link_.icon_location.reset();
    // Passing an empty text makes this one call also remove the block and clear kHasExpIcon.
    SetExtraDataTarget(link_, kIconEnvironmentBlock, kHasExpIcon,
                       HasVariables(icon) ? icon : std::string());
    link_.icon_index = icon_index;
    dirty_ = true;
    return S_OK;
  }
  // Despite its name, `path_rel` is the full path of the link file, from which the way to the
  // current target is worked out. The target must therefore be set first. With different roots the
  // answer is S_FALSE and the stored relative path stays.
  HRESULT SetRelativePath(const char* path_rel, DWORD) override {
    if (!path_rel)
      return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    auto relative = RelativePath(path_rel, ShellLinkTargetPath(link_));
    if (!relative)
      return S_FALSE;
    link_.relative_path = *relative;
    dirty_ = true;
    return S_OK;
  }
  // A target that exists is kept; a missing one is looked for through the relative path from the
  // link file's folder and, when found there, taken as the new target.
  HRESULT Resolve(HWND, DWORD) override {
    std::lock_guard lock(mutex_);
    std::string target = ShellLinkTargetPath(link_);
    if (FileExists(target))
      return S_OK;
    // `file_` is empty until a load or a remembered save, and then there is no folder to start
    // from.
    if (link_.relative_path && !file_.empty()) {
      std::string found = JoinRelative(file_, *link_.relative_path);
      if (FileExists(found)) {
        // The relative path has just proved right, so it is copied before the link is re-pointed
        // and put back afterwards.
        auto relative = link_.relative_path;
        SetShellLinkTargetPath(link_, found);
        link_.relative_path = relative;
        // Only the object has changed; the file gets the new target with the next Save.
        dirty_ = true;
        return S_OK;
      }
    }
    if (target.empty() && !link_.relative_path)
      return S_OK;
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  // A path with %VARIABLES% is kept as given in the environment-variable block, and the target
  // is made from its expansion; any other path drops that block, so no reader finds the old target.
  HRESULT SetPath(const char* file) override {
    if (!file)
      return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    // The relative path led to the old target, so callers set it anew after SetPath.
    link_.relative_path.reset();
    const std::string path = file;
    const std::string target = HasVariables(path) ? ExpandVariables(path) : path;
    SetShellLinkTargetPath(link_, target);
    // This must follow SetShellLinkTargetPath, which removes the environment-variable block.
    if (HasVariables(path))
      SetExtraDataTarget(link_, kEnvironmentVariableBlock, kHasExpString, path);
    // The target need not exist: a missing one stores attributes of 0 and the call still succeeds.
    DWORD attributes = GetFileAttributes(target.c_str());
    link_.file_attributes = attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes;
    dirty_ = true;
    return S_OK;
  }

  // IPersistFile
  HRESULT GetClassID(CLSID* clsid) override {
    if (!clsid)
      return E_POINTER;
    *clsid = CLSID_ShellLink;
    return S_OK;
  }
  HRESULT IsDirty() override {
    std::lock_guard lock(mutex_);
    return dirty_ ? S_OK : S_FALSE;
  }
  HRESULT Load(LPCOLESTR file_name, DWORD mode) override {
    auto name = AnsiFileName(file_name);
    if (!name)
      return E_INVALIDARG;
    std::vector<std::uint8_t> bytes;
    HRESULT result = ReadWholeFile(*name, mode, bytes);
    if (FAILED(result))
      return result;
    // Reading and parsing work on locals before the lock is taken, so a failed load leaves the
    // earlier link, file name and dirty flag in place.
    auto link = ParseShellLink(bytes);
    if (!link)
      return E_FAIL;
    std::lock_guard lock(mutex_);
    link_ = std::move(*link);
    file_ = *name;
    dirty_ = false;
    return S_OK;
  }
  HRESULT Save(LPCOLESTR file_name, BOOL remember) override {
    std::lock_guard lock(mutex_);
    std::string name;
    if (HRESULT chosen = ChooseSaveFile(file_name, file_, &name); FAILED(chosen))
      return chosen;
    HRESULT result = WriteWholeFile(name, SerializeShellLink(link_));
    if (FAILED(result))
      return result;
    // A copy saved under another name without `remember` leaves the current file and the dirty
    // flag alone. A null name means the current file, which is then up to date.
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
  HRESULT Get(const std::optional<std::string>& field, char* buffer, int size) {
    std::lock_guard lock(mutex_);
    return CopyText(field.value_or(""), buffer, size);
  }
  // Null and empty text both remove the string, so no empty string field is stored.
  HRESULT Set(std::optional<std::string>& field, const char* text) {
    std::lock_guard lock(mutex_);
    if (text && *text)
      field = text;
    else
      field.reset();
    dirty_ = true;
    return S_OK;
  }

  std::mutex mutex_;
  ShellLinkData link_;
  // The file last loaded or saved with its name remembered; Resolve starts from its folder.
  std::string file_;
  // Set by changes through the setters and by a Resolve that finds a new target; cleared by Load
  // and by a save to the current file.
  bool dirty_ = false;
};

}  // namespace

HRESULT GetShellLinkClassObject(REFIID iid, void** object) {
  return CreateClassFactory<ShellLink>(iid, object);
}

}  // namespace win
