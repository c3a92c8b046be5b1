/*
 * Makes, lists and cancels network connections to shares, keeping the state in the machine root so
 * that it outlives a call. A connection is a line in a text file; one with a drive letter also has
 * a directory symlink under dosdevices and a remote drive record, and may be remembered in the
 * registry. The WNet functions check for a machine root first, then validate, load the whole list,
 * change or search it, and report through Finish, which also sets the last error.
 * WNetAddConnection2 and WNetUseConnection differ in how they choose the letter and share Connect
 * for the rest.
 */
#include "platform/win/wnet.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/atomic_file.h"
#include "platform/machine/drive_table.h"
#include "platform/machine/machine_root.h"
#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/library.h"
#include "platform/win/path_resolver.h"
#include "platform/win/registry.h"
#include "platform/win/registry_values.h"
#include "platform/win/shares.h"
#include "platform/win/system_info.h"

namespace win {
namespace {

namespace fs = std::filesystem;

// One made connection: its drive ("Z:", or empty), share ("\\SERVER\share") and user.
struct Connection {
  std::string local;
  // With a drive letter this is the remote name as the caller gave it, path below the share
  // included; without one it is just the share root.
  std::string remote;
  std::string user;
};

// Made connections live in the machine's state folder, one per line: local, remote and user,
// tab-separated.
fs::path ConnectionsFile() {
  return machine::StateFolder(machine::CurrentRoot()) / "network_connections.txt";
}

// Present while the network is unreachable.
fs::path UnreachableMarker() {
  return machine::StateFolder(machine::CurrentRoot()) / "network_unreachable";
}

// A missing file gives no lines and so an empty list. A line with fewer than two tabs is skipped.
std::vector<Connection> LoadConnections() {
  std::vector<Connection> connections;
  std::ifstream in(ConnectionsFile());
  std::string line;
  while (std::getline(in, line)) {
    std::size_t first = line.find('\t');
    std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second == std::string::npos)
      continue;
    // For a line of Z:, \\SRV\docs and ann, the tabs are at 2 and 13, so the remote name is the 13
    // - 2 - 1 = 10 characters from position 3. The user is everything after the second tab.
    connections.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1),
                           line.substr(second + 1)});
  }
  return connections;
}

// Replaces the whole file, so callers pass the full list they loaded, with their change applied.
void SaveConnections(const std::vector<Connection>& connections) {
  std::string text;
  for (const auto& c : connections)
    text += c.local + '\t' + c.remote + '\t' + c.user + '\n';
  machine::WriteFileAtomically(ConnectionsFile(), text);
}

// 'A' to 'Z' for "X:" (a trailing backslash allowed), else 0.
char DriveLetterOf(const char* name) {
  if (!name)
    return 0;
  // "Z:\" is cut to "Z:" and accepted, while "Z", "Z:\dir" and an empty name give 0. Callers read
  // 0 as no drive letter.
  std::string_view text(name);
  if (text.size() == 3 && text[2] == '\\')
    text.remove_suffix(1);
  if (text.size() != 2 || text[1] != ':')
    return 0;
  char letter = FoldNameChar(text[0]);
  return letter >= 'A' && letter <= 'Z' ? letter : 0;
}

std::string LocalName(char letter) {
  return std::string(1, letter) + ":";
}

fs::path DriveLink(char letter) {
  // Setting bit 0x20 turns an upper-case ASCII letter into lower case: 'Z' (0x5A) becomes 'z'
  // (0x7A), so drive Z has the link "z:".
  return machine::CurrentRoot() / "dosdevices" /
         (std::string(1, static_cast<char>(letter | 0x20)) + ":");
}

std::string RememberedKey(char letter) {
  return std::string("Network\\") + letter;
}

bool IsUNC(std::string_view path) {
  return path.size() > 2 && path[0] == '\\' && path[1] == '\\';
}

// The share root "\\SERVER\share" of a UNC path, and the part after it.
struct ShareName {
  std::string server;
  std::string share;
  // Has no leading backslash; empty when the path ends at the share or at one backslash after it.
  std::string rest;
  std::string Root() const { return "\\\\" + server + "\\" + share; }
};

// Splits "\\SRV\docs\a\b" into SRV, docs and "a\b": without the leading backslashes, server_end is
// 3 and share_end is 8, so the share has 8 - 3 - 1 = 4 characters. An empty server, a missing
// share ("\\SRV") and an empty one ("\\SRV\") give nullopt.
std::optional<ShareName> SplitShare(std::string_view path) {
  if (!IsUNC(path))
    return std::nullopt;
  std::string text(path.substr(2));
  std::size_t server_end = text.find('\\');
  if (server_end == 0 || server_end == std::string::npos)
    return std::nullopt;
  std::size_t share_end = text.find('\\', server_end + 1);
  ShareName name;
  name.server = text.substr(0, server_end);
  name.share =
      text.substr(server_end + 1,
                  share_end == std::string::npos ? std::string::npos : share_end - server_end - 1);
  if (name.share.empty())
    return std::nullopt;
  if (share_end != std::string::npos)
    name.rest = text.substr(share_end + 1);
  return name;
}

// The host folder of a share of this machine, or the error that refuses it.
DWORD FindShareFolder(const ShareName& name, fs::path* folder) {
  if (!IsLocalServer(name.server))
    return ERROR_BAD_NETPATH;
  // The share name gives a Windows path first, which is then resolved to a host folder. A share
  // whose folder no longer exists is refused like an unknown share, and `folder` is written only
  // on success.
  auto windows = ShareFolderPath(name.share);
  if (!windows)
    return ERROR_BAD_NET_NAME;
  auto resolved = ResolvePath(*windows);
  if (!resolved || !resolved->exists || !resolved->is_directory)
    return ERROR_BAD_NET_NAME;
  *folder = resolved->host;
  return NO_ERROR;
}

std::string CurrentUser() {
  char buffer[257] = {};
  DWORD size = sizeof(buffer);
  return GetUserName(buffer, &size) ? std::string(buffer) : std::string();
}

// Follows the size protocol of the WNet calls: a null or short buffer gets nothing but the needed
// size, terminator included. "\\SRV\docs" has 10 characters, so a length of 10 fails with
// ERROR_MORE_DATA and becomes 11. On success the length stays as the caller set it.
DWORD CopyOut(const std::string& text, char* buffer, DWORD* length) {
  if (!length)
    return ERROR_INVALID_PARAMETER;
  DWORD needed = static_cast<DWORD>(text.size() + 1);
  if (!buffer || *length < needed) {
    *length = needed;
    return ERROR_MORE_DATA;
  }
  std::memcpy(buffer, text.c_str(), needed);
  return NO_ERROR;
}

// The WNet calls return their error and also leave it for GetLastError; success sets NO_ERROR
// there.
DWORD Finish(DWORD error) {
  SetLastError(error);
  return error;
}

void Remember(char letter, const std::string& remote, const std::string& user) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, RememberedKey(letter).c_str(), 0, nullptr,
                     REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr) != 0)
    return;
  // The stored size of a REG_SZ value counts the terminating null, hence the + 1.
  auto text = [&](const char* name, const std::string& value) {
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  static_cast<DWORD>(value.size() + 1));
  };
  auto number = [&](const char* name, DWORD value) {
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  };
  text("RemotePath", remote);
  text("UserName", user);
  text("ProviderName", NetworkProviderName());
  number("ProviderType", WNNC_NET_LANMAN);
  number("ConnectionType", RESOURCETYPE_DISK);
  RegCloseKey(key);
}

// Having a RemotePath value is what makes a letter count as remembered, whether or not it is
// connected now.
std::optional<std::string> RememberedRemote(char letter) {
  return ReadRegistryString(HKEY_CURRENT_USER, RememberedKey(letter).c_str(), "RemotePath");
}

// Tries Z down to D, so with Z and Y taken the result is X. A, B and C are never handed out; 0
// means that no letter is left.
char FreeLetter() {
  for (char letter = 'Z'; letter >= 'D'; --letter) {
    if (!machine::FindDriveRecord(machine::CurrentRoot(), letter))
      return letter;
  }
  return 0;
}

// Checks come before changes, so a refused resource, share or letter leaves no link, record or
// list entry. The order of the checks decides which error wins: an unreachable network hides a
// wrong type or share name. A letter of 0 connects without a drive. Callers have already made sure
// of a machine root.
DWORD Connect(const NETRESOURCE* resource, const char* user_name, DWORD flags, char letter) {
  if (!resource)
    return ERROR_INVALID_PARAMETER;
  if (!IsNetworkReachable())
    return ERROR_NETWORK_UNREACHABLE;
  if (resource->dwType != RESOURCETYPE_DISK && resource->dwType != RESOURCETYPE_ANY)
    return ERROR_BAD_DEV_TYPE;
  auto share = resource->lpRemoteName ? SplitShare(resource->lpRemoteName) : std::nullopt;
  if (!share)
    return ERROR_BAD_NET_NAME;
  fs::path folder;
  if (DWORD error = FindShareFolder(*share, &folder))
    return error;
  // A null and an empty user name both mean the current user.
  std::string user = user_name && *user_name ? user_name : CurrentUser();
  auto connections = LoadConnections();
  std::string remote = share->Root();
  if (letter) {
    // Any drive record blocks the letter, be it a local drive or an earlier connection.
    if (machine::FindDriveRecord(machine::CurrentRoot(), letter))
      return ERROR_ALREADY_ASSIGNED;
    fs::path target = folder;
    if (!share->rest.empty())
      target /= share->rest;
    std::error_code ec;
    // The link is made before the drive record, so a failed link does not leave a remote drive
    // that leads nowhere.
    fs::create_directory_symlink(target, DriveLink(letter), ec);
    if (ec)
      return ERROR_BAD_NET_NAME;
    machine::DriveRecord record;
    record.letter = letter;
    record.type = machine::DriveType::kRemote;
    record.label = share->share;
    machine::SetDriveRecord(machine::CurrentRoot(), record);
    connections.push_back({LocalName(letter), resource->lpRemoteName, user});
    if (flags & CONNECT_UPDATE_PROFILE)
      Remember(letter, resource->lpRemoteName, user);
  } else {
    // A share connected without a letter is listed once. Connecting it again succeeds and keeps
    // the first entry with its user. Entries with a letter do not count here.
    bool known = std::any_of(connections.begin(), connections.end(), [&](const Connection& c) {
      return c.local.empty() && NamesEqual(c.remote, remote);
    });
    if (!known)
      connections.push_back({"", remote, user});
  }
  SaveConnections(connections);
  return NO_ERROR;
}

// The initializer of this constant runs during start-up and registers the calls under their "A"
// names, so nothing has to call a setup function.
const bool exported = [] {
  AddSystemExport("mpr.dll", "WNetAddConnection2A", reinterpret_cast<FARPROC>(&WNetAddConnection2));
  AddSystemExport("mpr.dll", "WNetUseConnectionA", reinterpret_cast<FARPROC>(&WNetUseConnection));
  AddSystemExport("mpr.dll", "WNetCancelConnection2A",
                  reinterpret_cast<FARPROC>(&WNetCancelConnection2));
  AddSystemExport("mpr.dll", "WNetGetConnectionA", reinterpret_cast<FARPROC>(&WNetGetConnection));
  AddSystemExport("mpr.dll", "WNetGetUserA", reinterpret_cast<FARPROC>(&WNetGetUser));
  AddSystemExport("mpr.dll", "WNetGetResourceInformationA",
                  reinterpret_cast<FARPROC>(&WNetGetResourceInformation));
  return true;
}();

}  // namespace

std::string NetworkProviderName() {
  OSVERSIONINFO version{};
  version.dwOSVersionInfoSize = sizeof(version);
  // A failed version query counts as Windows NT.
  const bool nt = !GetVersionEx(&version) || version.dwPlatformId == VER_PLATFORM_WIN32_NT;
  return nt ? "Microsoft Windows Network" : "Microsoft Network";
}

// Without a machine root the network counts as reachable. The marker's absence means reachable
// too, so a new machine needs no setup, and a failed lookup gives the same answer because exists
// then returns false.
bool IsNetworkReachable() {
  if (!MachineRoot())
    return true;
  std::error_code ec;
  return !fs::exists(UnreachableMarker(), ec);
}

bool SetNetworkReachable(bool reachable) {
  if (!MachineRoot())
    return false;
  if (reachable) {
    std::error_code ec;
    // Removing a marker that is not there sets no error, so making a reachable network reachable
    // again succeeds.
    fs::remove(UnreachableMarker(), ec);
    return !ec;
  }
  // The marker's content is irrelevant; its existence alone is tested.
  return machine::WriteFileAtomically(UnreachableMarker(), std::string());
}

DWORD WNetAddConnection2(const NETRESOURCE* resource,
                         const char*,
                         const char* user_name,
                         DWORD flags) {
  if (!MachineRoot())
    return Finish(ERROR_NOT_READY);
  char letter = 0;
  // A null or empty local name asks for a connection without a drive. A null resource passes
  // through here and is refused by Connect.
  if (resource && resource->lpLocalName && *resource->lpLocalName) {
    letter = DriveLetterOf(resource->lpLocalName);
    if (!letter)
      return Finish(ERROR_BAD_DEVICE);
  }
  return Finish(Connect(resource, user_name, flags, letter));
}

DWORD WNetUseConnection(HWND,
                        const NETRESOURCE* resource,
                        const char*,
                        const char* user_id,
                        DWORD flags,
                        char* access_name,
                        DWORD* buffer_size,
                        DWORD* result) {
  if (!MachineRoot())
    return Finish(ERROR_NOT_READY);
  if (result)
    *result = 0;
  char letter = 0;
  if (resource && resource->lpLocalName && *resource->lpLocalName) {
    letter = DriveLetterOf(resource->lpLocalName);
    if (!letter)
      return Finish(ERROR_BAD_DEVICE);
  } else if (flags & CONNECT_REDIRECT) {
    letter = FreeLetter();
    if (!letter)
      return Finish(ERROR_NO_MORE_DEVICES);
  }
  // Without a letter the caller gets back the remote name as given, including any path below the
  // share.
  std::string access = letter ? LocalName(letter)
                              : (resource && resource->lpRemoteName ? resource->lpRemoteName : "");
  // The size is checked before connecting, so a caller told ERROR_MORE_DATA has no connection yet
  // and can repeat the call with a larger buffer. For "Z:" 3 bytes are needed.
  if (access_name && buffer_size && *buffer_size < access.size() + 1) {
    *buffer_size = static_cast<DWORD>(access.size() + 1);
    return Finish(ERROR_MORE_DATA);
  }
  if (DWORD error = Connect(resource, user_id, flags, letter))
    return Finish(error);
  if (access_name && buffer_size)
    std::memcpy(access_name, access.c_str(), access.size() + 1);
  // Reached only after Connect succeeded, which rules out a null resource. The flag marks a letter
  // chosen here, not one the caller named.
  if (result && letter && !(resource->lpLocalName && *resource->lpLocalName))
    *result = CONNECT_LOCALDRIVE;
  return Finish(NO_ERROR);
}

DWORD WNetCancelConnection2(const char* name, DWORD flags, BOOL) {
  if (!MachineRoot())
    return Finish(ERROR_NOT_READY);
  if (!name)
    return Finish(ERROR_INVALID_PARAMETER);
  char letter = DriveLetterOf(name);
  auto connections = LoadConnections();
  // A name that is no drive is compared with the share root of the entries without a letter, so
  // "\\SRV\docs\a" does not cancel "\\SRV\docs", and a share connected as Z: must be cancelled as
  // "Z:".
  auto found = std::find_if(connections.begin(), connections.end(), [&](const Connection& c) {
    return letter ? NamesEqual(c.local, LocalName(letter))
                  : c.local.empty() && NamesEqual(c.remote, name);
  });
  bool remembered = letter && RememberedRemote(letter).has_value();
  // A remembered connection that is not made can still be forgotten, but only with
  // CONNECT_UPDATE_PROFILE; without that flag it counts as not connected.
  if (found == connections.end() && !(remembered && (flags & CONNECT_UPDATE_PROFILE)))
    return Finish(ERROR_NOT_CONNECTED);
  if (found != connections.end()) {
    connections.erase(found);
    SaveConnections(connections);
    // The link and the drive record are undone together, which makes the letter free for
    // FreeLetter and Connect again.
    if (letter) {
      std::error_code ec;
      fs::remove(DriveLink(letter), ec);
      machine::RemoveDriveRecord(machine::CurrentRoot(), letter);
    }
  }
  if (remembered && (flags & CONNECT_UPDATE_PROFILE))
    RegDeleteKey(HKEY_CURRENT_USER, RememberedKey(letter).c_str());
  return Finish(NO_ERROR);
}

DWORD WNetGetConnection(const char* local_name, char* remote_name, DWORD* length) {
  if (!MachineRoot())
    return Finish(ERROR_NOT_READY);
  char letter = DriveLetterOf(local_name);
  if (!letter)
    return Finish(ERROR_BAD_DEVICE);
  // Made connections are searched before remembered ones, so a live connection wins when the
  // letter has both.
  for (const auto& c : LoadConnections()) {
    if (NamesEqual(c.local, LocalName(letter)))
      return Finish(CopyOut(c.remote, remote_name, length));
  }
  if (auto remote = RememberedRemote(letter)) {
    DWORD error = CopyOut(*remote, remote_name, length);
    // The name is delivered along with the error here. A buffer problem from CopyOut takes
    // precedence, so the caller can resize and ask again.
    return Finish(error ? error : ERROR_CONNECTION_UNAVAIL);
  }
  return Finish(ERROR_NOT_CONNECTED);
}

DWORD WNetGetUser(const char* name, char* user_name, DWORD* length) {
  if (!MachineRoot())
    return Finish(ERROR_NOT_READY);
  if (!name || !*name)
    return Finish(CopyOut(CurrentUser(), user_name, length));
  char letter = DriveLetterOf(name);
  auto share = SplitShare(name);
  for (const auto& c : LoadConnections()) {
    // Remote names are compared by share root, so "\\SRV\docs\a" finds a connection to
    // "\\SRV\docs", with or without a letter. The first match in list order gives the user.
    // Connect stores only remote names that SplitShare accepts, which the dereference relies on.
    bool match = letter ? NamesEqual(c.local, LocalName(letter))
                        : share && NamesEqual(SplitShare(c.remote)->Root(), share->Root());
    if (match)
      return Finish(CopyOut(c.user, user_name, length));
  }
  return Finish(ERROR_NOT_CONNECTED);
}

DWORD WNetGetResourceInformation(const NETRESOURCE* resource,
                                 void* buffer,
                                 DWORD* buffer_size,
                                 char** system) {
  if (!MachineRoot())
    return Finish(ERROR_NOT_READY);
  if (!resource || !buffer_size)
    return Finish(ERROR_INVALID_PARAMETER);
  auto share = resource->lpRemoteName ? SplitShare(resource->lpRemoteName) : std::nullopt;
  if (!share)
    return Finish(ERROR_BAD_NET_NAME);
  fs::path folder;
  if (DWORD error = FindShareFolder(*share, &folder))
    return Finish(error);
  std::string remote = share->Root();
  std::string provider = NetworkProviderName();
  // The texts lie directly behind the structure in one buffer. The path below the share takes 2
  // extra bytes, for its leading backslash and its terminator: "docs" is stored as "\docs" in 6
  // bytes.
  DWORD needed = static_cast<DWORD>(sizeof(NETRESOURCE) + remote.size() + 1 + provider.size() + 1 +
                                    (share->rest.empty() ? 0 : share->rest.size() + 2));
  if (!buffer || *buffer_size < needed) {
    *buffer_size = needed;
    return Finish(ERROR_MORE_DATA);
  }
  auto* out = static_cast<NETRESOURCE*>(buffer);
  char* texts = static_cast<char*>(buffer) + sizeof(NETRESOURCE);
  // Appends a text with its terminator and returns where it starts. It does no bounds check: the
  // texts put here must be exactly those counted in `needed`.
  auto put = [&](const std::string& text) {
    char* start = texts;
    std::memcpy(texts, text.c_str(), text.size() + 1);
    texts += text.size() + 1;
    return start;
  };
  *out = NETRESOURCE{};
  out->dwScope = RESOURCE_GLOBALNET;
  out->dwType = RESOURCETYPE_DISK;
  out->dwDisplayType = RESOURCEDISPLAYTYPE_SHARE;
  out->dwUsage = RESOURCEUSAGE_CONNECTABLE;
  // These pointers, and the one given through `system`, point into the caller's buffer and are
  // valid only as long as it is.
  out->lpRemoteName = put(remote);
  out->lpProvider = put(provider);
  char* rest = share->rest.empty() ? nullptr : put("\\" + share->rest);
  if (system)
    *system = rest;
  return Finish(NO_ERROR);
}

}  // namespace win
