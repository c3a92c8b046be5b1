/*
 * Stores and applies shortcuts in two stages: the file's data first, then the link's properties
 * with their paths sent through a path map. StoreShortcut and ApplyShortcut test the same two
 * storage capabilities, and the two tests must agree, or applying would read properties that were
 * not written. With both capabilities present, FixUpShortcut rewrites the link from what the file
 * itself says; otherwise ApplyStoredShortcut reads the properties in exactly the order
 * StoreShortcut wrote them. Both routes set the ID list before the target path and save last, and
 * both ask DropsMissingTarget about a drive-absolute target that does not exist.
 */
#include "engine/files/shortcut_file_format.h"

#include <cstdint>
#include <string>

#include "engine/accounts/path_map.h"
#include "engine/files/file_failure_reports.h"
#include "engine/files/skip_bad_shortcuts_scope.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/file_kyv.h"
#include "engine/storage/storage.h"
#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"
#include "platform/shell/shell_folder.h"
#include "platform/win/codepage.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "shared/errors/string_utility.h"
#include "shared/files/file_helpers.h"
#include "shared/files/shortcut_file.h"
#include "shared/paths/file_path.h"

namespace {

constexpr char kPlaceholderText[] = "DummyData";
constexpr char kSkippedText[] = "Skipped applying link to a missing file by user option.";
constexpr char kMissingTargetText[] =
    "Shortcuts linked to missing files may not behave correctly when the missing file becomes "
    "available.";
// Resolve without user interface, taking any match and updating the link.
constexpr win::DWORD kResolveFlags = win::SLR_NO_UI | win::SLR_ANY_MATCH | win::SLR_UPDATE;

bool IsDriveAbsolute(const std::string& path) {
  return FilePath(path).GetKind() == FilePath::kDriveAbsolute;
}

// Drive-absolute paths through the map for storing or applying; any other passes unchanged.
std::string MapDrivePath(const std::string& path, const PathMapPtr& map) {
  // Without a map nothing changes, so callers may pass a null one. A bare name such as
  // "notepad.exe" also comes back as it is.
  if (!map || !IsDriveAbsolute(path))
    return path;
  return map->MapPath(FilePath(path), false, false, true).GetString();
}

bool WriteMappedPath(Storage& storage, const std::string& path, const PathMapPtr& map) {
  return storage.WriteString(MapDrivePath(path, map));
}

bool ReadMappedPath(Storage& storage, const PathMapPtr& map, std::string& path) {
  if (!storage.ReadString(path))
    return false;
  // Mapping happens only after the text was read in full; a failed read returns before the map is
  // used.
  path = MapDrivePath(path, map);
  return true;
}

void LogMissingTarget(const ShortcutFile& shortcut) {
  LogFileMessage(shortcut.GetFilePath(),
                 SkipBadShortcutsScope::IsSkipping() ? kSkippedText : kMissingTargetText, 1, 3);
}

// The path the shortcut's ID list names; empty, with the missing-target warning, when it names
// none.
std::string GetIDListPath(ShortcutFile& shortcut) {
  // An ID list can name an item that has no file system path, such as a Control Panel page, so
  // having a list is not enough. The list is freed on both outcomes, and CoTaskMemFree accepts
  // null.
  win::ITEMIDLIST* id_list = nullptr;
  char path[win::MAX_PATH] = {};
  const bool found = shortcut.GetIDList(&id_list) && win::SHGetPathFromIDList(id_list, path);
  win::CoTaskMemFree(id_list);
  if (!found) {
    LogMissingTarget(shortcut);
    return std::string();
  }
  return path;
}

// Sets the ID list of `target` on the shortcut before its path is set, so that the shell keeps
// the link's item data. A target that does not exist yet is parsed through an empty placeholder
// of its name in the temporary folder; the placeholder is only made where no file of that name
// is, and only a placeholder made here is deleted.
bool SetTargetIDList(ShortcutFile& shortcut, const std::string& target) {
  // An empty target has nothing to parse and counts as success, so the callers' chains of calls go
  // on.
  if (target.empty())
    return true;
  win::ComPtr<win::IMalloc> allocator;
  // Without the shell's allocator the list could not be freed, so this fails the whole step. A
  // missing desktop folder below only gives up the ID list, and the caller still sets the path.
  if (win::SHGetMalloc(allocator.ReleaseAndGetAddressOf()) < 0)
    return false;
  win::ComPtr<win::IShellFolder> desktop;
  if (win::SHGetDesktopFolder(desktop.ReleaseAndGetAddressOf()) < 0)
    return true;
  // ParseDisplayName takes a writable buffer, hence a string of its own instead of a constant.
  std::u16string name = win::AnsiToWide(target);
  win::ITEMIDLIST* id_list = nullptr;
  win::HRESULT parsed =
      desktop->ParseDisplayName(nullptr, nullptr, name.data(), nullptr, &id_list, nullptr);
  std::string placeholder;
  win::HANDLE created = win::INVALID_HANDLE_VALUE;
  if (parsed < 0) {
    // Only the last component is kept: for "D:\Tools\edit.exe" the placeholder is "edit.exe" in
    // the temporary folder. The list then names that file, which is why the caller has to set the
    // real target path afterwards.
    placeholder =
        FilePath(FilePath::GetTempDirectory(), FilePath(target).GetLastComponent()).GetString();
    // CREATE_NEW fails when the file exists, which leaves `created` invalid and so keeps the
    // existing file from being deleted below. The second parse runs even then, because that
    // existing file serves as well.
    created = win::CreateFile(placeholder.c_str(), win::GENERIC_WRITE, 0, nullptr, win::CREATE_NEW,
                              win::FILE_ATTRIBUTE_NORMAL, nullptr);
    name = win::AnsiToWide(placeholder);
    parsed = desktop->ParseDisplayName(nullptr, nullptr, name.data(), nullptr, &id_list, nullptr);
  }
  if (parsed >= 0) {
    // The result is not checked, since the target path set next does not depend on it. The list
    // still belongs to this function and is freed here.
    shortcut.SetIDList(id_list);
    allocator->Free(id_list);
  }
  if (created != win::INVALID_HANDLE_VALUE) {
    // The handle was opened without sharing, so the file cannot be deleted until it is closed.
    win::CloseHandle(created);
    win::DeleteFile(placeholder.c_str());
  }
  return true;
}

// A target that is missing: the warning, and while bad shortcuts are skipped the shortcut's
// deletion. True when the shortcut was deleted.
bool DropsMissingTarget(Status& status, ShortcutFile& shortcut) {
  LogMissingTarget(shortcut);
  if (!SkipBadShortcutsScope::IsSkipping())
    return false;
  // The object is closed before its file is deleted. Its path is still asked for afterwards, so
  // Close must leave the path in place.
  shortcut.Close();
  win::DeleteFile(shortcut.GetFilePath().GetString().c_str());
  // The callers return false after a deletion; error 0 tells that apart from a failure.
  status.SetErrorCode(0);
  return true;
}

}  // namespace

bool ShortcutFileFormat::NeedsCapability3() const {
  return true;
}

bool ShortcutFileFormat::Matches(const FileKYV& record) const {
  return StringUtility::CompareNoCase(record.GetExtension(), "lnk") == 0;
}

std::uint32_t ShortcutFileFormat::GetFormatTag() const {
  return kShortcutTag;
}

bool ShortcutFileFormat::Store(Status* status,
                               const FilePath& source,
                               const FileKYV& record,
                               const PathMapPtr& path_map,
                               Storage& storage) {
  ShortcutFile shortcut(source, true);
  return StoreShortcut(status, shortcut, record, path_map, storage);
}

bool ShortcutFileFormat::Apply(Status* status,
                               const FilePath& destination,
                               const FileKYV& record,
                               const PathMapPtr& path_map,
                               Storage& storage) {
  ShortcutFile shortcut(destination, false);
  return ApplyShortcut(status, shortcut, record, path_map, storage);
}

bool ShortcutFileFormat::StoreShortcut(Status* status,
                                       ShortcutFile& shortcut,
                                       const FileKYV& record,
                                       const PathMapPtr& path_map,
                                       Storage& storage) {
  if (!StoreData(status, shortcut.GetFilePath(), record, storage))
    return false;
  if (storage.HasCapability3() && storage.CanEnumerateFiles())
    return true;
  // The file's data is already stored at this point, so the reader will expect properties behind
  // it. The placeholder keeps the layout complete: the flag, four texts that each count 10 with
  // their zero, and the index. The result is false even when all of it was written.
  if (!shortcut.Load()) {
    const std::uint8_t flag = 0;
    bool written = storage.Write(&flag, 1);
    for (int block = 0; block < 4 && written; ++block)
      written = storage.WriteString(kPlaceholderText);
    const std::int32_t index = 0;
    if (written)
      storage.Write(&index, 4);
    return false;
  }
  std::string target = shortcut.GetTargetPath();
  const std::uint8_t sixteen_bit = Is16BitExecutable(target) ? 1 : 0;
  if (!storage.Write(&sixteen_bit, 1))
    return false;
  // A link to a shell item may have no target path, so its ID list is asked. If that names no path
  // either, an empty target is stored, which makes ApplyStoredShortcut resolve the link.
  if (target.empty())
    target = GetIDListPath(shortcut);
  int icon_index = 0;
  const std::string icon_path = shortcut.GetIconLocation(&icon_index);
  const std::string arguments = shortcut.GetArguments();
  const std::int32_t index = icon_index;
  // The order of these writes is the stored layout, and the first failure ends them. Arguments are
  // mapped as text, not as one path, because they can mix switches and paths, as in "/n C:\a.txt".
  return WriteMappedPath(storage, target, path_map) &&
         WriteMappedPath(storage, shortcut.GetWorkingDirectory(), path_map) &&
         storage.WriteString(path_map ? path_map->MapPathsInText(arguments, " ", false)
                                      : arguments) &&
         WriteMappedPath(storage, icon_path, path_map) && storage.Write(&index, 4);
}

bool ShortcutFileFormat::ApplyShortcut(Status* given,
                                       ShortcutFile& shortcut,
                                       const FileKYV& record,
                                       const PathMapPtr& path_map,
                                       Storage& storage) {
  // Stands in when the caller passes no status, so the later steps can rely on a reference.
  Status own(0, 100);
  Status& status = given ? *given : own;
  if (!ApplyData(&status, shortcut.GetFilePath(), record, storage))
    return false;
  if (storage.HasCapability3() && storage.CanEnumerateFiles())
    return FixUpShortcut(status, shortcut, path_map, storage);
  return ApplyStoredShortcut(status, shortcut, path_map, storage);
}

bool ShortcutFileFormat::ApplyStoredShortcut(Status& status,
                                             ShortcutFile& shortcut,
                                             const PathMapPtr& path_map,
                                             Storage& storage) {
  std::uint8_t sixteen_bit = 0;
  std::string target;
  if (storage.Read(&sixteen_bit, 1) != 1 || !ReadMappedPath(storage, path_map, target))
    return false;
  // The stored flag describes the program on the source. When the target exists here, the flag is
  // taken again from the file that is really there; otherwise the stored one stays. The
  // placeholder text "DummyData" is not drive-absolute, so it passes the map unchanged and skips
  // this check.
  if (!target.empty() && IsDriveAbsolute(target)) {
    if (PathExists(target))
      sixteen_bit = Is16BitExecutable(target) ? 1 : 0;
    else if (DropsMissingTarget(status, shortcut))
      return false;
  }
  // A file that cannot be loaded as a shortcut keeps the data just applied and counts as success.
  if (!shortcut.Load())
    return true;
  if (target.empty())
    shortcut.Resolve(nullptr, kResolveFlags);
  std::string working_folder;
  std::string arguments;
  std::string icon_path;
  std::int32_t icon_index = 0;
  // Reads and sets alternate in the stored order, so a property that cannot be set also ends the
  // reading. The ID list has to come before the target path.
  if (!SetTargetIDList(shortcut, target) || !shortcut.SetTargetPath(target) ||
      !ReadMappedPath(storage, path_map, working_folder) ||
      !shortcut.SetWorkingDirectory(working_folder) || !storage.ReadString(arguments))
    return false;
  if (!arguments.empty()) {
    if (path_map)
      arguments = path_map->MapPathsInText(arguments, " ", sixteen_bit != 0);
    if (!shortcut.SetArguments(arguments))
      return false;
  }
  // Save comes last because it writes all the properties set above to the file; a failure before
  // it leaves the file without them.
  return ReadMappedPath(storage, path_map, icon_path) && storage.Read(&icon_index, 4) == 4 &&
         shortcut.SetIconLocation(icon_path, icon_index) && shortcut.Save();
}

bool ShortcutFileFormat::FixUpShortcut(Status& status,
                                       ShortcutFile& shortcut,
                                       const PathMapPtr& path_map,
                                       Storage& storage) {
  const std::string file = shortcut.GetFilePath().GetString();
  const win::DWORD attributes = win::GetFileAttributes(file.c_str());
  // A read-only file could not be saved, so the attributes are cleared for the rewrite and put
  // back at the end.
  win::SetFileAttributes(file.c_str(), win::FILE_ATTRIBUTE_NORMAL);
  bool result = false;
  if (shortcut.Load()) {
    std::string target = shortcut.GetTargetPath();
    std::string working_folder = shortcut.GetWorkingDirectory();
    std::string arguments = shortcut.GetArguments();
    int icon_index = 0;
    std::string icon_path = shortcut.GetIconLocation(&icon_index);
    if (target.empty())
      target = GetIDListPath(shortcut);
    if (path_map && !target.empty()) {
      // Three cases follow. A target found in the storage's catalog moved with the migration and
      // is mapped. One that is not in the catalog but exists here, such as a program already
      // installed on this machine, is kept. One that is neither is mapped with the reverse flag
      // first and the result mapped forward again.
      const FileCatalogPtr catalog = storage.GetFileCatalog();
      const KYVConstIteratorPtr migrated =
          catalog ? catalog->Find(FilePath(target), 1, false, false) : KYVConstIteratorPtr();
      if (migrated && migrated->IsValid()) {
        target = path_map->MapPath(FilePath(target), false, false, true).GetString();
      } else if (!PathExists(target)) {
        const FilePath reversed = path_map->MapPath(FilePath(target), false, true, true);
        target = path_map->MapPath(reversed, false, false, true).GetString();
      }
    } else {
      shortcut.Resolve(nullptr, kResolveFlags);
    }
    bool sixteen_bit = false;
    if (!target.empty() && IsDriveAbsolute(target)) {
      if (PathExists(target)) {
        sixteen_bit = Is16BitExecutable(target);
        // Programs of this kind expect short names, so the target is converted, and the same flag
        // goes into the mapping of the working folder, icon path and arguments below.
        if (sixteen_bit) {
          FilePath short_target(target);
          short_target.ConvertNames(false);
          target = short_target.GetString();
        }
      } else if (DropsMissingTarget(status, shortcut)) {
        // Leaves without restoring the attributes, as the file has just been deleted.
        return false;
      }
    }
    if (path_map) {
      working_folder =
          path_map->MapPath(FilePath(working_folder), sixteen_bit, false, true).GetString();
      icon_path = path_map->MapPath(FilePath(icon_path), sixteen_bit, false, true).GetString();
      arguments = path_map->MapPathsInText(arguments, " ", sixteen_bit);
    }
    // The first failing step skips the rest, Save included, but the attributes are still restored
    // below.
    result = SetTargetIDList(shortcut, target) && shortcut.SetTargetPath(target) &&
             shortcut.SetWorkingDirectory(working_folder) && shortcut.SetArguments(arguments) &&
             shortcut.SetIconLocation(icon_path, icon_index) && shortcut.Save();
  }
  win::SetFileAttributes(file.c_str(), attributes);
  return result;
}
