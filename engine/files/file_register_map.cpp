/*
 * Collects the files registered as COM servers and finds the class identifier for a given file.
 * Fill walks the class keys, and each server path goes through MakeKey and Insert into the map.
 * Find builds its key with the same MakeKey, so the map should be searched with the same kind of
 * client it was filled with, or equal files may get different keys. The derived class sends the
 * finished map through an archive.
 */
#include "engine/files/file_register_map.h"

#include <array>
#include <cstdint>

#include "engine/storage/database_access_client.h"
#include "engine/storage/database_registry_key.h"
#include "engine/storage/database_registry_key_iterator.h"
#include "platform/mfc/archive.h"
#include "platform/win/registry.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/file_path.h"
#include "shared/paths/path.h"
#include "shared/paths/registry_value.h"

namespace {

// The path's components by the plain rule: its root is the text before its first separator, so a
// bare name has one component and no remainder.
Path Components(const std::string& path) {
  return Path(FilePath(path).GetString());
}

constexpr char kClassesKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\CLASSES\\CLSID";
constexpr std::array<const char*, 2> kServerKeys = {"LocalServer32", "InprocServer32"};
constexpr std::array<const char*, 5> kServerExtensions = {"ocx", "dll", "exe", "cpl", "ax"};

}  // namespace

FileRegisterMap::FileRegisterMap() = default;

FileRegisterMap::~FileRegisterMap() = default;

void FileRegisterMap::Fill(DatabaseAccessClient* client) {
  if (!entries_.empty())
    return;
  DatabaseRegistryKey classes(kClassesKey, client);
  if (!classes.Open(win::KEY_READ))
    return;
  // A class may have both server keys; each is read on its own, and a missing one is skipped.
  for (auto clsid = classes.BeginSubKeys(); clsid.IsValid(); ++clsid) {
    for (const char* server : kServerKeys)
      ReadServerValue(classes, clsid->GetName(), server, client);
  }
}

void FileRegisterMap::ReadServerValue(const DatabaseRegistryKey& classes,
                                      const std::string& clsid,
                                      const char* server,
                                      DatabaseAccessClient* client) {
  DatabaseRegistryKey key(classes, clsid + "\\" + server, client);
  if (!key.Open(win::KEY_READ))
    return;
  const DatabaseRegistryKey::ValueIterator value = key.FindValue(std::string());
  if (!value.IsValid() || value->GetType() != win::REG_SZ)
    return;
  const std::string path = value->GetString();
  if (!path.empty())
    Insert(MakeKey(path, client), clsid);
}

void FileRegisterMap::Insert(const std::string& key, const std::string& clsid) {
  // A path the server could not resolve has no key, and must not match every other such path.
  if (!key.empty())
    entries_.emplace(key, clsid);
}

// A bare name has no folder to resolve, and making it absolute would add one the registry did not
// name, so "foo.dll" becomes just "FOO.DLL".
std::string FileRegisterMap::MakeKey(const std::string& path, DatabaseAccessClient* client) {
  if (!Components(path).HasRemainder())
    return StringUtility::ToUpper(path);
  if (client)
    return StringUtility::ToUpper(client->ResolvePath(path));
  FilePath file(path);
  // Short names are expanded first, so that a short and a long spelling of one file on this disk
  // end in the same key.
  file.ConvertNames(true);
  file.SetKind(FilePath::kDriveAbsolute);
  return StringUtility::ToUpper(file.GetString());
}

bool FileRegisterMap::IsServerFileName(const std::string& name) {
  // The last dot decides: "A.OCX" matches without regard to case, while "a.dll.bak" has the
  // extension "bak" and does not. A name ending in a dot has an empty extension and matches
  // nothing.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos)
    return false;
  const std::string extension = name.substr(dot + 1);
  for (const char* server : kServerExtensions) {
    if (StringUtility::CompareNoCase(extension, server) == 0)
      return true;
  }
  return false;
}

FileRegisterMap::Position FileRegisterMap::Find(const std::string& path,
                                                DatabaseAccessClient* client) const {
  const Path file = Components(path);
  const std::string name = file.HasRemainder() ? file.GetLastComponent() : file.GetString();
  // The cheap name test comes first, because MakeKey may ask the server or the disk.
  if (!IsServerFileName(name))
    return End();
  const Position found = entries_.find(MakeKey(path, client));
  if (found != End())
    return found;
  // A class may name its server without a folder. "C:\app\foo.dll", not found by its path, is then
  // tried as "FOO.DLL". A bare name was already looked up in that form, so it gets no second try.
  if (file.HasRemainder())
    return entries_.find(MakeKey(name, client));
  return End();
}

void QuorFileRegisterMap::Serialize(mfc::CArchive& archive) {
  if (archive.IsStoring()) {
    Fill(nullptr);
    archive << static_cast<win::DWORD>(GetEntries().size());
    for (const auto& [path, clsid] : GetEntries())
      archive << path << clsid;
    return;
  }
  // The old entries go before the count is read, so a failing archive does not leave them mixed
  // with new ones.
  Clear();
  win::DWORD count = 0;
  archive >> count;
  // Pair by pair: a count larger than the archive ends where the archive does.
  for (win::DWORD i = 0; i < count; ++i) {
    std::string path;
    std::string clsid;
    archive >> path >> clsid;
    // The keys go in as stored, without MakeKey, because they were made canonical on the machine
    // that wrote them and resolving them here would use this machine's disk.
    Insert(path, clsid);
  }
}
