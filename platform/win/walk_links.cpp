#include "platform/win/walk_links.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/win/path_resolver.h"

namespace win {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> Canonical(const fs::path& host) {
  std::error_code ec;
  fs::path canonical = fs::canonical(host, ec);
  if (ec)
    return std::nullopt;
  return canonical;
}

// Whether `inner` is `outer` or lies below it; both canonical.
bool LiesIn(const fs::path& inner, const fs::path& outer) {
  return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first == outer.end();
}

}  // namespace

bool IsWalkedInto(std::string_view folder, std::string_view walk_root) {
  auto resolved = ResolvePath(folder);
  if (!resolved)
    return true;
  struct stat link {};
  if (::lstat(resolved->host.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
    return true;
  const auto target = Canonical(resolved->host);
  const auto drive = Canonical(resolved->volume);
  const auto holder = Canonical(resolved->host.parent_path());
  if (!target || !drive || !holder || !LiesIn(*target, *drive) || LiesIn(*holder, *target))
    return false;
  if (auto root = ResolvePath(walk_root)) {
    if (auto walked = Canonical(root->host); walked && LiesIn(*target, *walked))
      return false;
  }
  return true;
}

std::string HostFolderKey(std::string_view folder) {
  auto resolved = ResolvePath(folder);
  if (!resolved)
    return std::string();
  auto canonical = Canonical(resolved->host);
  return canonical ? canonical->string() : std::string();
}

}  // namespace win
