/*
 * Deletes the settings keys of one program version, then climbs through the parent keys and
 * removes those left without sub-keys. A key goes only after its sub-keys, so DeleteSubtree and
 * DeleteSubkeys call each other down to the leaves and delete on the way back.
 */
#include "deploy/setupinst/settings_removal.h"

#include "platform/win/error.h"
#include "platform/win/registry.h"

namespace setupinst {
namespace {

constexpr char kMakerKey[] = "Software\\Talvora Systems";
constexpr char kProductKey[] = "Software\\Talvora Systems\\Varnell Tan";
constexpr char kProgramKey[] = "Software\\Talvora Systems\\Varnell Tan Pro";
constexpr win::DWORD kKeyNameLimit = 256;

bool DeleteSubtree(win::HKEY parent, const char* name);

// Deletes every sub-key of the open key that can be deleted; true when none is left.
bool DeleteSubkeys(win::HKEY key) {
  // Counts the sub-keys that stayed. After a deletion the next sub-key moves into the same index,
  // so the index only advances past a survivor; 0 at the end means none is left.
  win::DWORD index = 0;
  for (;;) {
    char name[kKeyNameLimit + 1] = {};
    // The call overwrites the length with that of the name found, so it is set afresh on each
    // pass.
    win::DWORD length = sizeof name;
    if (win::RegEnumKeyEx(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        win::ERROR_SUCCESS)
      return index == 0;
    // A sub-key that stays is stepped over, so the walk never takes it again.
    if (!DeleteSubtree(key, name))
      ++index;
  }
}

bool DeleteSubtree(win::HKEY parent, const char* name) {
  win::HKEY key = nullptr;
  if (win::RegOpenKeyEx(parent, name, 0, win::KEY_ALL_ACCESS, &key) != win::ERROR_SUCCESS)
    return false;
  bool emptied = DeleteSubkeys(key);
  win::RegCloseKey(key);
  // RegDeleteKey refuses a key that still has sub-keys, so it is tried only once the key is
  // emptied.
  return emptied && win::RegDeleteKey(parent, name) == win::ERROR_SUCCESS;
}

}  // namespace

bool DeleteKeyTree(win::HKEY root, const std::string& path) {
  return DeleteSubtree(root, path.c_str());
}

void DeleteKeyIfNoSubkeys(win::HKEY root, const std::string& path) {
  win::HKEY key = nullptr;
  if (win::RegOpenKeyEx(root, path.c_str(), 0, win::KEY_READ, &key) != win::ERROR_SUCCESS)
    return;
  win::DWORD subkeys = 0;
  bool empty =
      win::RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr) == win::ERROR_SUCCESS &&
      subkeys == 0;
  win::RegCloseKey(key);
  if (empty)
    win::RegDeleteKey(root, path.c_str());
}

void RemoveProgramSettings(const std::string& version) {
  for (win::HKEY root : {win::HKEY_CURRENT_USER, win::HKEY_LOCAL_MACHINE}) {
    DeleteKeyTree(root, std::string(kProgramKey) + "\\" + version);
    DeleteKeyIfNoSubkeys(root, kProgramKey);
  }
  // The product key lies below the maker's key, so it has to go first or it would keep the maker's
  // key in place.
  DeleteKeyIfNoSubkeys(win::HKEY_CURRENT_USER, kProductKey);
  DeleteKeyIfNoSubkeys(win::HKEY_LOCAL_MACHINE, kProductKey);
  DeleteKeyIfNoSubkeys(win::HKEY_LOCAL_MACHINE, kMakerKey);
  DeleteKeyIfNoSubkeys(win::HKEY_CURRENT_USER, kMakerKey);
}

}  // namespace setupinst
