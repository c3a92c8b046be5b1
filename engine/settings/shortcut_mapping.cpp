/*
 * Wraps a mapping object of the shortcut map server and moves its properties to and from an
 * archive. Text properties pass through GetText and SetText, which take the interface method as a
 * member pointer and convert between BSTR and ANSI. Serialize chooses Write or Read by the
 * archive's direction, and the two must keep the same field order. Read goes back through the
 * setters, so the mapping object itself judges the values.
 */
#include "engine/settings/shortcut_mapping.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "platform/com/bstr.h"
#include "platform/com/runtime.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/file.h"
#include "platform/win/error.h"
#include "servers/shortcutmap/shortcut_map_interfaces.h"
#include "shared/errors/com_exception.h"
#include "shared/errors/typed_safe_array.h"
#include "shared/paths/file_path.h"

namespace {

constexpr char kMappingTag[4] = {'S', 'c', 'M', 'g'};
constexpr win::BYTE kMappingVersion = 3;
constexpr win::BYTE kOldestMappingVersion = 2;
// Windows does not allow a bar in file names, so it can part the paths within one string.
constexpr char kScriptSeparator = '|';

void ThrowIfFailed(win::HRESULT result) {
  if (win::FAILED(result))
    throw ComException(0, std::string(), result);
}

// Setters report the thread's last system error rather than the call's result.
void ThrowIfSetFailed(win::HRESULT result) {
  if (win::FAILED(result))
    throw ComException(0, std::string(), static_cast<win::HRESULT>(win::GetLastError()));
}

[[noreturn]] void ThrowBadSchema(const mfc::CArchive& archive) {
  // The path only labels the exception; an archive with no file behind it gives an empty one.
  mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema,
                                archive.GetFile() ? archive.GetFile()->GetFilePath() : "");
}

}  // namespace

ShortcutMapping::ShortcutMapping(bool create) {
  if (create)
    Create();
}

ShortcutMapping::ShortcutMapping(IShortcutMapping* mapping) : mapping_(mapping) {}

ShortcutMapping::ShortcutMapping(const ShortcutMapping& other) = default;
ShortcutMapping& ShortcutMapping::operator=(const ShortcutMapping& other) = default;
ShortcutMapping::~ShortcutMapping() = default;

void ShortcutMapping::Create() {
  if (mapping_)
    return;
  const win::HRESULT result =
      win::CoCreateInstance(CLSID_ShortcutMapping, nullptr, win::CLSCTX_SERVER,
                            IShortcutMapping::kIid, mapping_.ReleaseAndGetVoidAddressOf());
  if (win::FAILED(result)) {
    mapping_.Reset();
    // Code 1 marks a failed creation; the other ComExceptions thrown in this file carry code 0.
    throw ComException(1, std::string(), static_cast<win::HRESULT>(win::GetLastError()));
  }
}

bool ShortcutMapping::IsValid() const {
  // Compared with S_OK exactly, because S_FALSE is a success code too and would pass a test with
  // FAILED.
  return mapping_ && mapping_->IsValid() == win::S_OK;
}

win::ComPtr<IShortcutMapping> ShortcutMapping::GetInterface() const {
  return mapping_;
}

void ShortcutMapping::SetInterface(IShortcutMapping* mapping) {
  mapping_ = win::ComPtr<IShortcutMapping>(mapping);
}

std::string ShortcutMapping::GetText(win::HRESULT (IShortcutMapping::*getter)(win::BSTR*)) const {
  if (!mapping_)
    return std::string();
  win::UniqueBstr text;
  if (win::FAILED((mapping_.Get()->*getter)(text.ReleaseAndGetAddressOf())))
    return std::string();
  // Text that cannot be converted also becomes empty, so a caller cannot tell a failure from a
  // property that is not set.
  return win::BstrToAnsi(text.Get()).value_or(std::string());
}

void ShortcutMapping::SetText(win::HRESULT (IShortcutMapping::*setter)(win::BSTR),
                              const std::string& text) {
  if (!mapping_)
    throw ComException(0, std::string(), win::E_POINTER);
  // The BSTR stays ours during and after the call: by COM rules the caller frees an input string.
  const win::UniqueBstr value(win::AnsiToBstr(text));
  ThrowIfSetFailed((mapping_.Get()->*setter)(value.Get()));
}

std::int32_t ShortcutMapping::GetOrigin() const {
  if (!mapping_)
    throw ComException(0, std::string(), win::E_POINTER);
  win::INT origin = 0;
  ThrowIfFailed(mapping_->get_Origin(&origin));
  return origin;
}

void ShortcutMapping::SetOrigin(std::int32_t origin) {
  if (!mapping_)
    throw ComException(0, std::string(), win::E_POINTER);
  ThrowIfSetFailed(mapping_->put_Origin(origin));
}

FilePath ShortcutMapping::GetExecutablePath() const {
  return FilePath(GetText(&IShortcutMapping::get_ExecutablePath));
}

void ShortcutMapping::SetExecutablePath(const FilePath& path) {
  SetText(&IShortcutMapping::put_ExecutablePath, path.GetString());
}

FilePath ShortcutMapping::GetMenuFolderPath() const {
  return FilePath(GetText(&IShortcutMapping::get_MenuFolderPath));
}

void ShortcutMapping::SetMenuFolderPath(const FilePath& path) {
  SetText(&IShortcutMapping::put_MenuFolderPath, path.GetString());
}

FilePath ShortcutMapping::GetShortcutPath() const {
  return FilePath(GetText(&IShortcutMapping::get_ShortcutPath));
}

void ShortcutMapping::SetShortcutPath(const FilePath& path) {
  SetText(&IShortcutMapping::put_ShortcutPath, path.GetString());
}

std::string ShortcutMapping::GetGenericShortcutPath() const {
  return GetText(&IShortcutMapping::get_GenericShortcutPath);
}

void ShortcutMapping::SetGenericShortcutPath(const std::string& path) {
  SetText(&IShortcutMapping::put_GenericShortcutPath, path);
}

std::string ShortcutMapping::GetMSITargetPath() const {
  return GetText(&IShortcutMapping::get_MSITargetPath);
}

void ShortcutMapping::SetMSITargetPath(const std::string& path) {
  SetText(&IShortcutMapping::put_MSITargetPath, path);
}

void ShortcutMapping::EnterScriptPath(const FilePath& path) {
  if (!mapping_)
    throw ComException(0, std::string(), win::E_POINTER);
  const win::UniqueBstr value(win::AnsiToBstr(path.GetString()));
  ThrowIfFailed(mapping_->EnterScriptPath(value.Get()));
}

bool ShortcutMapping::GetScriptPaths(TSafeArray<win::BSTR>& paths) const {
  if (!mapping_)
    return false;
  win::SAFEARRAY* array = nullptr;
  const win::HRESULT result = mapping_->GetScriptPaths(&array);
  ThrowIfFailed(result);
  paths.Attach(array, true);
  // Success codes other than S_OK mean no script paths, which is why the result is kept after the
  // failure check.
  return result == win::S_OK;
}

void ShortcutMapping::Serialize(mfc::CArchive& archive) {
  if (archive.IsStoring())
    Write(archive);
  else
    Read(archive);
}

void ShortcutMapping::Write(mfc::CArchive& archive) const {
  std::string scripts;
  TSafeArray<win::BSTR> paths;
  // The scripts are collected before anything is written, so a failure in GetScriptPaths throws
  // while the archive is still untouched.
  if (GetScriptPaths(paths)) {
    bool first = true;
    for (TSafeArray<win::BSTR>::ReadIterator it(paths); it.IsValid(); ++it) {
      // A flag rather than a test for an empty string decides on the bar, so an empty first path
      // keeps its place: an empty path and `b` give `|b`, which Read splits into the same two.
      if (!std::exchange(first, false))
        scripts += kScriptSeparator;
      scripts += win::BstrToAnsi(*it).value_or(std::string());
    }
  }
  archive.Write(kMappingTag, sizeof kMappingTag);
  // The origin takes one byte in the record, so only values from 0 to 255 come back unchanged.
  archive << kMappingVersion << static_cast<win::BYTE>(GetOrigin() & 0xFF)
          << GetExecutablePath().GetString() << GetMenuFolderPath().GetString() << scripts
          << GetShortcutPath().GetString() << GetGenericShortcutPath() << GetMSITargetPath();
}

void ShortcutMapping::Read(mfc::CArchive& archive) {
  // An object already held is kept. The values read then show in every copy that shares it, and
  // the script paths are entered without clearing earlier ones.
  Create();
  char tag[sizeof kMappingTag] = {};
  win::BYTE version = 0;
  // Read returns a short count at the end of the data instead of throwing, so the length is tested
  // before the tag is compared. The extractions below throw by themselves when the data runs out.
  if (archive.Read(tag, sizeof tag) != sizeof tag || std::memcmp(tag, kMappingTag, sizeof tag) != 0)
    ThrowBadSchema(archive);
  archive >> version;
  if (version < kOldestMappingVersion || version > kMappingVersion)
    ThrowBadSchema(archive);
  win::BYTE origin = 0;
  // Everything is read into locals first, so a record that breaks off in the middle leaves the
  // mapping's properties as they were.
  std::string executable, menu_folder, scripts, shortcut, generic, msi_target;
  archive >> origin >> executable >> menu_folder >> scripts >> shortcut;
  // Version 2 records end after the shortcut path; both strings then stay empty and are set as
  // empty below.
  if (version >= 3)
    archive >> generic >> msi_target;

  // A value the mapping object refuses (an unknown origin) makes the record a bad one.
  try {
    SetOrigin(origin);
    SetExecutablePath(FilePath(executable));
    SetMenuFolderPath(FilePath(menu_folder));
    SetShortcutPath(FilePath(shortcut));
    SetGenericShortcutPath(generic);
    SetMSITargetPath(msi_target);
    // Every piece before a bar is a script path, an empty one too; the rest only when not empty.
    std::string_view rest(scripts);
    // For `a||b` the first bar, at 1, enters `a` and leaves `|b`; the next, at 0, enters an empty
    // path and leaves `b`, which has no bar and is entered after the loop.
    for (auto bar = rest.find(kScriptSeparator); bar != std::string_view::npos;
         bar = rest.find(kScriptSeparator)) {
      EnterScriptPath(FilePath(std::string(rest.substr(0, bar))));
      rest.remove_prefix(bar + 1);
    }
    if (!rest.empty())
      EnterScriptPath(FilePath(std::string(rest)));
  } catch (const ComException&) {
    // Rethrown as an archive exception, so a caller meets the same kind of error whether the bytes
    // or the values are bad.
    ThrowBadSchema(archive);
  }
}
