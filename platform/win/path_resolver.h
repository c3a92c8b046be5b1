// Windows paths on the machine root: a path such as "C:\Documents and Settings\Ann\a.txt" is made
// full (current directory per drive, "." and "..", "/" as "\"), checked against the names Windows
// refuses, and resolved to a host path through the drive links in dosdevices/, one component at a
// time and case-insensitively. Names that do not exist yet keep the case they were given.
#ifndef PLATFORM_WIN_PATH_RESOLVER_H_
#define PLATFORM_WIN_PATH_RESOLVER_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"

namespace win {

// A Windows path taken apart: "C:" or "\\server\share" as the root, then its components.
struct WindowsPath {
  char drive = 0;      // 'A' to 'Z'; 0 for a UNC path
  std::string server;  // UNC only
  std::string share;   // UNC only
  std::vector<std::string> components;

  std::string Root() const;  // "C:" or "\\server\share"
  std::string Text() const;  // "C:\a\b"; a bare root gives "C:\"
};

struct ResolvedPath {
  WindowsPath windows;  // components of existing entries carry their stored case
  std::filesystem::path host;
  std::filesystem::path volume;  // host folder of the drive or share
  bool exists = false;
  bool parent_exists = false;  // the folder that holds the entry exists (a root is its own)
  bool is_directory = false;
};

// A full Windows path from any form a program may pass: drive-absolute, drive-relative ("C:x"),
// rooted ("\x"), relative, UNC, or prefixed with "\\?\" (taken literally). No host access; the
// last component may hold wildcards. On failure sets the last error (ERROR_INVALID_NAME,
// ERROR_PATH_NOT_FOUND, ERROR_FILENAME_EXCED_RANGE) and gives nothing.
std::optional<WindowsPath> ParseWindowsPath(std::string_view path);

inline constexpr unsigned kAllowWildcards = 1;

// Resolves a path on the machine root. Fails (with the last error set) on a refused name
// (ERROR_INVALID_NAME), a drive that does not exist (ERROR_PATH_NOT_FOUND), a drive without a
// medium (ERROR_NOT_READY), another server or an unknown share (ERROR_BAD_NETPATH,
// ERROR_BAD_NET_NAME). A missing entry is no failure: see `exists` and `parent_exists`.
std::optional<ResolvedPath> ResolvePath(std::string_view path, unsigned flags = 0);

// Resolves a path that must name an existing entry: a null path is ERROR_INVALID_PARAMETER, a
// missing entry ERROR_FILE_NOT_FOUND, or ERROR_PATH_NOT_FOUND when its folder is missing too.
std::optional<ResolvedPath> ResolveExistingPath(const char* path);

// A named stream of a file: "C:\dir\f.txt:Zone" ("f.txt:Zone:$DATA" names it too). Its bytes are
// kept apart from the folder's entries, never listed with them, and go with the file when it is
// deleted or renamed.
struct StreamPath {
  ResolvedPath file;  // the file that holds the stream
  std::string name;
  std::filesystem::path host;  // where the stream's bytes are kept
  bool exists = false;
};

// Whether the last component of `path` names a stream: it holds a ':' that is not a drive's.
bool NamesStream(std::string_view path);

// Resolves a stream path as ResolvePath resolves its file; a stream name Windows refuses is
// ERROR_INVALID_NAME.
std::optional<StreamPath> ResolveStreamPath(std::string_view path);

// The machine root of this process; null, with ERROR_NOT_READY set, when it has none (the folder
// VRNL_MACHINE, WINEPREFIX or ~/.wine names is missing or is not a machine root). Calls that need
// the machine answer that one error then.
const std::filesystem::path* MachineRoot();

// The host folder a drive letter leads to; nothing when the drive has no link (or there is no
// machine root: ERROR_NOT_READY). The folder may be missing (a removable drive without a medium).
std::optional<std::filesystem::path> DriveFolder(char drive);

// The Windows path of a host path: through the drive whose folder holds it (the deepest one),
// else through Z:. Nothing when a name cannot be written in the ANSI code page.
std::optional<std::string> HostToWindowsPath(const std::filesystem::path& host);

// The host name of an entry in `folder` that matches `name` case-insensitively (the exact name
// first), or nothing. A process keeps the names of the folders it looked into last and lists a
// folder again when the folder's times show a change since (on a file system that keeps them to
// the nanosecond, as Linux's own do).
std::optional<std::string> FindHostName(const std::filesystem::path& folder, std::string_view name);

// Tells the kept names that this process has just made the entry `host` (a new file or folder, or
// one renamed there), so that a folder being filled is not listed again after each new entry. A
// change another process makes to the folder between this process's last look and its own new
// entry is missed until the folder changes again.
void NoteNewEntry(const std::filesystem::path& host);

}  // namespace win

#endif  // PLATFORM_WIN_PATH_RESOLVER_H_
