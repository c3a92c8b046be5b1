#include "platform/win/path_resolver.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/machine/machine_root.h"
#include "platform/win/codepage.h"
#include "platform/win/current_directory.h"
#include "platform/win/error.h"
#include "platform/win/file_metadata.h"
#include "platform/win/file_name.h"
#include "platform/win/shares.h"
#include "platform/win/wnet.h"

namespace win {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLiteralPrefix = "\\\\?\\";

bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::vector<std::string> SplitLiteral(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\\', start);
    if (end == std::string_view::npos)
      end = text.size();
    parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (!parts.empty() && parts.back().empty())
    parts.pop_back();
  return parts;
}

// Applies Windows' normalization of relative segments and trailing characters to `rest`,
// appending to `components`. ".." never climbs above the root.
void AppendNormalized(std::string_view rest, std::vector<std::string>* components) {
  bool ends_with_separator = !rest.empty() && rest.back() == '\\';
  std::size_t start = 0;
  while (start < rest.size()) {
    std::size_t end = rest.find('\\', start);
    bool last = end == std::string_view::npos;
    if (last)
      end = rest.size();
    std::string part(rest.substr(start, end - start));
    start = end + 1;
    if (part.empty() || part == ".")
      continue;
    if (part == "..") {
      if (!components->empty())
        components->pop_back();
      continue;
    }
    if (last && !ends_with_separator) {
      while (!part.empty() && (part.back() == '.' || part.back() == ' '))
        part.pop_back();
    } else if (part.size() >= 2 && part.back() == '.' && part[part.size() - 2] != '.') {
      part.pop_back();
    }
    if (!part.empty())
      components->push_back(std::move(part));
  }
}

// Splits a full path we produced ("C:\a" or "\\server\share\a") back into its parts.
WindowsPath ParseFull(std::string_view full) {
  WindowsPath path;
  if (full.starts_with("\\\\")) {
    auto parts = SplitLiteral(full.substr(2));
    if (!parts.empty())
      path.server = parts[0];
    if (parts.size() > 1)
      path.share = parts[1];
    for (std::size_t i = 2; i < parts.size(); ++i)
      path.components.push_back(parts[i]);
  } else {
    path.drive = static_cast<char>(full[0] & ~0x20);
    AppendNormalized(full.substr(2), &path.components);
  }
  return path;
}

std::optional<WindowsPath> Fail(DWORD error) {
  SetLastError(error);
  return std::nullopt;
}

std::optional<WindowsPath> ParseLiteral(std::string_view rest) {
  WindowsPath path;
  std::vector<std::string> parts;
  if (rest.size() >= 4 && NamesEqual(rest.substr(0, 4), "UNC\\")) {
    parts = SplitLiteral(rest.substr(4));
    if (parts.size() < 2 || parts[0].empty() || parts[1].empty())
      return Fail(ERROR_INVALID_NAME);
    path.server = parts[0];
    path.share = parts[1];
    parts.erase(parts.begin(), parts.begin() + 2);
  } else {
    if (rest.size() < 2 || !IsDriveLetter(rest[0]) || rest[1] != ':' ||
        (rest.size() > 2 && rest[2] != '\\'))
      return Fail(ERROR_INVALID_NAME);
    path.drive = static_cast<char>(rest[0] & ~0x20);
    if (rest.size() > 3)
      parts = SplitLiteral(rest.substr(3));
  }
  path.components = std::move(parts);
  // The ANSI calls take no longer paths, literal or not; the text must parse back as itself.
  if (path.Text().size() >= MAX_PATH)
    return Fail(ERROR_FILENAME_EXCED_RANGE);
  return path;
}

// A UNC path of this machine resolves as the path of its share's folder; the result keeps the
// UNC form.
std::optional<ResolvedPath> ResolveShare(const WindowsPath& unc, unsigned flags) {
  if (!IsNetworkReachable()) {
    SetLastError(ERROR_NETWORK_UNREACHABLE);
    return std::nullopt;
  }
  if (!IsLocalServer(unc.server)) {
    SetLastError(ERROR_BAD_NETPATH);
    return std::nullopt;
  }
  auto folder = ShareFolderPath(unc.share);
  std::optional<WindowsPath> base;
  if (folder)
    base = ParseWindowsPath(*folder);
  if (!base || !base->drive) {
    SetLastError(ERROR_BAD_NET_NAME);
    return std::nullopt;
  }
  std::string text = base->Text();
  for (const auto& component : unc.components)
    text += (text.ends_with('\\') ? "" : "\\") + component;
  auto resolved = ResolvePath(text, flags);
  if (!resolved)
    return std::nullopt;
  WindowsPath& windows = resolved->windows;
  windows.components.erase(
      windows.components.begin(),
      windows.components.begin() + static_cast<std::ptrdiff_t>(base->components.size()));
  windows.drive = 0;
  windows.server = unc.server;
  windows.share = unc.share;
  return resolved;
}

// The names of a folder as this process last listed them, by folded ANSI name (the host name
// that sorts first among alike ones), and the folder's state then. A listing is trusted only when
// the folder's times were older than the clock when the listing began: any later change of the
// folder, by whatever process, stamps it with a time that differs from them.
struct Listing {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};
  bool trusted = false;
  std::unordered_map<std::string, std::string> names;
};

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool Describes(const Listing& listing, const struct stat& folder) {
  return listing.device == folder.st_dev && listing.inode == folder.st_ino &&
         SameTime(listing.modified, folder.st_mtim) && SameTime(listing.changed, folder.st_ctim);
}

void TakeState(Listing& listing, const struct stat& folder) {
  listing.device = folder.st_dev;
  listing.inode = folder.st_ino;
  listing.modified = folder.st_mtim;
  listing.changed = folder.st_ctim;
}

// The listings of the folders looked into last.
class Listings {
 public:
  static constexpr std::size_t kMostFolders = 64;

  // The host name of `name` in `folder` (with its state `now`) when a trusted listing answers;
  // nothing when it answers that there is none; no answer without a trusted listing.
  std::optional<std::optional<std::string>> Find(const fs::path& folder,
                                                 const struct stat& now,
                                                 const std::string& folded) {
    std::lock_guard lock(mutex_);
    auto it = listings_.find(folder.native());
    if (it == listings_.end() || !it->second.trusted || !Describes(it->second, now))
      return std::nullopt;
    auto found = it->second.names.find(folded);
    if (found == it->second.names.end())
      return std::optional<std::string>();
    return std::optional<std::string>(found->second);
  }

  void Put(const fs::path& folder, Listing listing) {
    std::lock_guard lock(mutex_);
    if (listings_.size() >= kMostFolders && !listings_.count(folder.native()))
      listings_.erase(listings_.begin());
    listings_[folder.native()] = std::move(listing);
  }

  void Forget(const fs::path& folder) {
    std::lock_guard lock(mutex_);
    listings_.erase(folder.native());
  }

  // This process made `host_name` in `folder`, whose state is now `now`: a trusted listing
  // takes the name and the new state.
  void Add(const fs::path& folder, const struct stat& now, const std::string& host_name) {
    std::lock_guard lock(mutex_);
    auto it = listings_.find(folder.native());
    if (it == listings_.end() || !it->second.trusted)
      return;
    auto ansi = Utf8ToAnsi(host_name);
    if (!ansi) {
      listings_.erase(it);
      return;
    }
    auto [name, added] = it->second.names.try_emplace(FoldName(*ansi), host_name);
    if (!added && host_name < name->second)
      name->second = host_name;
    TakeState(it->second, now);
  }

 private:
  std::mutex mutex_;
  // By the folder's host path as text: paths are compared as texts, not component by component.
  std::unordered_map<std::string, Listing> listings_;
};

Listings& FolderListings() {
  static auto* listings = new Listings;
  return *listings;
}

// Lists `folder` afresh; its names by folded ANSI name.
Listing ListFolder(const fs::path& folder) {
  Listing listing;
  timespec began{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &began);
  struct stat before {};
  const bool known = ::stat(folder.c_str(), &before) == 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string host_name = it->path().filename().string();
    auto ansi = Utf8ToAnsi(host_name);
    if (!ansi)
      continue;
    auto [name, added] = listing.names.try_emplace(FoldName(*ansi), host_name);
    if (!added && host_name < name->second)
      name->second = std::move(host_name);
  }
  if (known && !ec) {
    TakeState(listing, before);
    listing.trusted = Before(before.st_mtim, began) && Before(before.st_ctim, began);
  }
  return listing;
}

// The host name in `folder` (whose state is `now`) that matches `name`, which is not there as
// given: from the kept listing of the folder when it is trusted, else from a fresh one.
std::optional<std::string> FindInListing(const fs::path& folder,
                                         const struct stat& now,
                                         std::string_view name);

// How many leading `components` name existing entries exactly as given, as the whole path or
// the folder of its last component shows in one look: each of those resolves to itself, as an
// exact name comes first. Zero when neither does (the components are then resolved one by one).
// When it is all but the last, `folder` gets the state of the last one's folder.
std::size_t ExistingAsGiven(const fs::path& volume,
                            const std::vector<std::string>& components,
                            struct stat* folder) {
  const std::size_t count = components.size();
  std::size_t plain = 0;
  while (plain < count && components[plain].find_first_of("*?") == std::string::npos)
    ++plain;
  if (count < 2 || plain + 1 < count)
    return 0;
  fs::path host = volume;
  for (std::size_t i = 0; i + 1 < count; ++i)
    host /= AnsiToUtf8(components[i]);
  struct stat entry {};
  if (plain == count && ::lstat((host / AnsiToUtf8(components.back())).c_str(), &entry) == 0)
    return count;
  // Reaching the folder makes sure of every folder on the way.
  if (::stat(host.c_str(), folder) != 0 || !S_ISDIR(folder->st_mode))
    return 0;
  return count - 1;
}

}  // namespace

void NoteNewEntry(const fs::path& host) {
  const fs::path folder = host.parent_path();
  struct stat now {};
  if (::stat(folder.c_str(), &now) != 0) {
    FolderListings().Forget(folder);
    return;
  }
  FolderListings().Add(folder, now, host.filename().string());
}

std::string WindowsPath::Root() const {
  if (drive)
    return std::string(1, drive) + ":";
  return "\\\\" + server + "\\" + share;
}

std::string WindowsPath::Text() const {
  std::string text = Root();
  if (components.empty())
    return text + "\\";
  for (const auto& component : components)
    text += "\\" + component;
  return text;
}

std::optional<WindowsPath> ParseWindowsPath(std::string_view path) {
  if (path.empty())
    return Fail(ERROR_PATH_NOT_FOUND);
  if (path.starts_with(kLiteralPrefix))
    return ParseLiteral(path.substr(kLiteralPrefix.size()));
  std::string text(path);
  std::replace(text.begin(), text.end(), '/', '\\');
  WindowsPath result;
  std::string_view rest;
  if (text.starts_with("\\\\")) {
    std::string_view unc = std::string_view(text).substr(2);
    std::size_t server_end = unc.find('\\');
    if (server_end == std::string_view::npos || server_end == 0)
      return Fail(ERROR_BAD_PATHNAME);
    std::size_t share_end = unc.find('\\', server_end + 1);
    if (share_end == std::string_view::npos)
      share_end = unc.size();
    if (share_end == server_end + 1)
      return Fail(ERROR_BAD_PATHNAME);
    result.server = std::string(unc.substr(0, server_end));
    result.share = std::string(unc.substr(server_end + 1, share_end - server_end - 1));
    rest = unc.substr(std::min(share_end, unc.size()));
  } else if (text.size() >= 2 && IsDriveLetter(text[0]) && text[1] == ':') {
    char drive = static_cast<char>(text[0] & ~0x20);
    rest = std::string_view(text).substr(2);
    if (rest.starts_with('\\'))
      result.drive = drive;
    else
      result = ParseFull(CurrentDirectoryOfDrive(drive));
  } else {
    result = ParseFull(CurrentDirectory());
    rest = text;
    if (text.starts_with('\\'))
      result.components.clear();
  }
  AppendNormalized(rest, &result.components);
  if (result.Text().size() >= MAX_PATH)
    return Fail(ERROR_FILENAME_EXCED_RANGE);
  return result;
}

const fs::path* MachineRoot() {
  try {
    return &machine::CurrentRoot();
  } catch (const machine::MachineError&) {
    SetLastError(ERROR_NOT_READY);
    return nullptr;
  }
}

std::optional<fs::path> DriveFolder(char drive) {
  if (!IsDriveLetter(drive))
    return std::nullopt;
  const fs::path* root = MachineRoot();
  if (!root)
    return std::nullopt;
  fs::path devices = *root / "dosdevices";
  fs::path link = devices / (std::string(1, static_cast<char>(drive | 0x20)) + ":");
  // The link is read each time (one look); only the folder worked out from its text is kept.
  char text[PATH_MAX];
  const ssize_t length = ::readlink(link.c_str(), text, sizeof text);
  if (length < 0)
    return errno == EINVAL ? std::optional<fs::path>(link) : std::nullopt;
  if (static_cast<std::size_t>(length) >= sizeof text)
    return std::nullopt;
  static std::mutex mutex;
  static std::map<std::pair<fs::path, std::string>, fs::path> known;
  std::pair<fs::path, std::string> key(link, std::string(text, static_cast<std::size_t>(length)));
  std::lock_guard lock(mutex);
  auto it = known.find(key);
  if (it != known.end())
    return it->second;
  fs::path target(key.second);
  if (target.is_relative())
    target = devices / target;
  target = target.lexically_normal();
  if (known.size() >= 64)
    known.clear();
  known.emplace(std::move(key), target);
  return target;
}

std::optional<std::string> FindHostName(const fs::path& folder, std::string_view name) {
  std::string exact = AnsiToUtf8(name);
  std::error_code ec;
  if (fs::symlink_status(folder / exact, ec).type() != fs::file_type::not_found && !ec)
    return exact;
  struct stat now {};
  if (::stat(folder.c_str(), &now) != 0)
    return std::nullopt;
  return FindInListing(folder, now, name);
}

namespace {

std::optional<std::string> FindInListing(const fs::path& folder,
                                         const struct stat& now,
                                         std::string_view name) {
  const std::string folded = FoldName(name);
  std::error_code ec;
  if (auto known = FolderListings().Find(folder, now, folded)) {
    // A name found is looked at on the disk, as the listing only says what was there.
    if (!*known || fs::symlink_status(folder / **known, ec).type() != fs::file_type::not_found)
      return *known;
  }
  Listing listing = ListFolder(folder);
  auto found = listing.names.find(folded);
  std::optional<std::string> host_name;
  if (found != listing.names.end())
    host_name = found->second;
  FolderListings().Put(folder, std::move(listing));
  return host_name;
}

}  // namespace

std::optional<ResolvedPath> ResolvePath(std::string_view path, unsigned flags) {
  if (!MachineRoot())
    return std::nullopt;
  auto parsed = ParseWindowsPath(path);
  if (!parsed)
    return std::nullopt;
  ResolvedPath result;
  result.windows = *parsed;
  auto& components = result.windows.components;
  for (std::size_t i = 0; i < components.size(); ++i) {
    std::string checked = components[i];
    if ((flags & kAllowWildcards) && i + 1 == components.size())
      std::replace_if(
          checked.begin(), checked.end(), [](char c) { return c == '*' || c == '?'; }, '_');
    if (!IsValidFileName(checked)) {
      SetLastError(ERROR_INVALID_NAME);
      return std::nullopt;
    }
  }
  if (!parsed->drive)
    return ResolveShare(*parsed, flags);
  auto volume = DriveFolder(parsed->drive);
  if (!volume) {
    // A letter no drive holds is asked of the network.
    SetLastError(IsNetworkReachable() ? ERROR_PATH_NOT_FOUND : ERROR_NETWORK_UNREACHABLE);
    return std::nullopt;
  }
  struct stat folder {};
  const std::size_t exact = ExistingAsGiven(*volume, components, &folder);
  std::error_code ec;
  // A path that reached an entry on the drive went through its folder.
  if (exact == 0 && !fs::is_directory(*volume, ec)) {
    SetLastError(ERROR_NOT_READY);
    return std::nullopt;
  }
  result.volume = *volume;
  fs::path host = *volume;
  bool found_so_far = true;
  result.parent_exists = true;
  for (std::size_t i = 0; i < exact; ++i)
    host /= AnsiToUtf8(components[i]);
  for (std::size_t i = exact; i < components.size(); ++i) {
    bool last = i + 1 == components.size();
    // The last component after its folder was found: the folder is known to be one, and the
    // name not to be there as given.
    const bool known_folder = exact > 0;
    if (last)
      result.parent_exists = known_folder || (found_so_far && fs::is_directory(host, ec));
    bool wildcard = components[i].find_first_of("*?") != std::string::npos;
    std::optional<std::string> name;
    if (found_so_far && !wildcard && (known_folder || fs::is_directory(host, ec))) {
      name = known_folder ? FindInListing(host, folder, components[i])
                          : FindHostName(host, components[i]);
      if (!name && components[i].find('~') != std::string::npos && IsShortName(components[i]))
        name = FindByShortName(host, components[i]);
    }
    if (name) {
      host /= *name;
      components[i] = *Utf8ToAnsi(*name);
    } else {
      found_so_far = false;
      host /= AnsiToUtf8(components[i]);
    }
  }
  result.host = host;
  struct stat entry {};
  result.exists = found_so_far && ::stat(host.c_str(), &entry) == 0;
  result.is_directory = result.exists && S_ISDIR(entry.st_mode);
  return result;
}

bool NamesStream(std::string_view path) {
  std::size_t start = path.find_last_of("\\/");
  start = start == std::string_view::npos ? 0 : start + 1;
  if (start == 0 && path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':')
    start = 2;
  return path.find(':', start) != std::string_view::npos;
}

std::optional<StreamPath> ResolveStreamPath(std::string_view path) {
  std::size_t start = path.find_last_of("\\/");
  start = start == std::string_view::npos ? 0 : start + 1;
  if (start == 0 && path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':')
    start = 2;
  const std::size_t colon = path.find(':', start);
  std::string name(path.substr(colon + 1));
  constexpr std::string_view kDataType = ":$DATA";
  if (name.size() >= kDataType.size() &&
      NamesEqual(std::string_view(name).substr(name.size() - kDataType.size()), kDataType))
    name.resize(name.size() - kDataType.size());
  if (colon == start || !IsValidFileName(name)) {
    SetLastError(ERROR_INVALID_NAME);
    return std::nullopt;
  }
  auto file = ResolvePath(path.substr(0, colon));
  if (!file)
    return std::nullopt;
  StreamPath stream;
  stream.file = std::move(*file);
  stream.name = std::move(name);
  const fs::path folder = StreamFolderOf(stream.file.host);
  std::error_code ec;
  const auto kept = stream.file.exists && fs::is_directory(folder, ec)
                        ? FindHostName(folder, stream.name)
                        : std::nullopt;
  stream.host = folder / (kept ? *kept : AnsiToUtf8(stream.name));
  stream.exists = kept.has_value();
  return stream;
}

std::optional<ResolvedPath> ResolveExistingPath(const char* path) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  auto resolved = ResolvePath(path);
  if (resolved && !resolved->exists) {
    SetLastError(resolved->parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    return std::nullopt;
  }
  return resolved;
}

std::optional<std::string> HostToWindowsPath(const fs::path& host) {
  std::error_code ec;
  fs::path target = fs::weakly_canonical(fs::absolute(host, ec), ec);
  if (ec)
    return std::nullopt;
  char best_drive = 0;
  fs::path best_relative;
  std::size_t best_depth = 0;
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    auto folder = DriveFolder(drive);
    if (!folder || !fs::is_directory(*folder, ec))
      continue;
    fs::path base = fs::weakly_canonical(*folder, ec);
    if (ec)
      continue;
    fs::path relative = target.lexically_relative(base);
    if (relative.empty() || *relative.begin() == "..")
      continue;
    std::size_t depth = std::distance(base.begin(), base.end());
    if (!best_drive || depth > best_depth) {
      best_drive = drive;
      best_relative = relative;
      best_depth = depth;
    }
  }
  if (!best_drive)
    return std::nullopt;
  std::string text = std::string(1, best_drive) + ":";
  for (const auto& part : best_relative) {
    if (part == ".")
      continue;
    auto ansi = Utf8ToAnsi(part.string());
    if (!ansi)
      return std::nullopt;
    text += "\\" + *ansi;
  }
  if (text.size() == 2)
    text += "\\";
  return text;
}

}  // namespace win
