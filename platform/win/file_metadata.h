// What Windows keeps about a file that the host does not: its attributes (read-only, hidden,
// system, archive), its creation time and its 8.3 short name. Records live under the machine
// root in .vrnl-meta/, one record file per folder, in a tree that mirrors the host folders (those
// inside the machine root by their place in it, so that a copied machine root keeps them).
// Changes are serialized across threads and processes by a lock file beside each record file.
// A change adds a line for each record it changed to the record file (readers see whole lines
// only, and a killed writer's unfinished line counts for nothing); the file is replaced whole,
// atomically, when most of its lines are stale. It is not flushed: it reaches the disk with the
// host's own write-back, as the entries it describes do.
// A process keeps the records of the folders it used last and reads a record file again only
// when another process has added to it or replaced it since.
#ifndef PLATFORM_WIN_FILE_METADATA_H_
#define PLATFORM_WIN_FILE_METADATA_H_

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace win {

struct FileMetadata {
  DWORD attributes = 0;  // without FILE_ATTRIBUTE_DIRECTORY, which the host decides
  FILETIME creation{};
  std::string short_name;      // empty when the long name is itself an 8.3 name
  std::vector<BYTE> security;  // its security descriptor, self-relative; empty until one is set
};

// The record of an existing file or folder. One that has none yet gets one: the archive attribute
// for a file, its last-write time as creation time, and a short name unique in its folder. That
// record is kept (written) only with `keep`: reading the disk writes nothing.
FileMetadata GetFileMetadata(const std::filesystem::path& host, bool keep = false);

// The record of `host` as GetFileMetadata gives it without `keep`, except that an entry without
// a record gets no short name: for reads of attributes, times or security, which need none and
// so need not look through the folder for a free one.
FileMetadata GetFileMetadataWithoutShortName(const std::filesystem::path& host);

// Reads, changes and writes back the record of `host` under the folder's lock, so that no other
// thread or process changes it in between. A cleared short name is made again.
void UpdateFileMetadata(const std::filesystem::path& host,
                        const std::function<void(FileMetadata&)>& change);

// Gives a new entry its record: `attributes`, creation time now, and a fresh short name.
void RecordNewFile(const std::filesystem::path& host, DWORD attributes);

// Drops the record of a deleted entry (and, for a folder, of everything under it).
void ForgetFile(const std::filesystem::path& host);

// Carries the record of a renamed entry (a folder's records move with it). The short name is
// kept when it is still unique in the new folder and the long name did not change.
void MoveFileMetadata(const std::filesystem::path& from, const std::filesystem::path& to);

// The host folder that keeps the named streams of the entry `host`: beside its record, so that
// they go with it when it is deleted or renamed.
std::filesystem::path StreamFolderOf(const std::filesystem::path& host);

// The host name in `folder` whose short name is `short_name` (case-insensitive), if any. The
// folder's records are kept, so that a short name once used stays its entry's.
std::optional<std::string> FindByShortName(const std::filesystem::path& folder,
                                           std::string_view short_name);

// The records of every entry now in `folder`, by host name (made for those that have none, and
// not kept).
std::map<std::string, FileMetadata> GetFolderMetadata(const std::filesystem::path& folder);

}  // namespace win

#endif  // PLATFORM_WIN_FILE_METADATA_H_
