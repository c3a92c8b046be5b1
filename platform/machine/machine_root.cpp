/*
 * Finds and remembers the folder of the emulated machine this process runs on. CurrentRoot picks a
 * folder from the environment on first use, checks it and stores its absolute form under the
 * mutex, while SetCurrentRoot replaces the stored folder after the same check. A failed check
 * throws before anything is stored, so the next CurrentRoot call looks again.
 */
#include "platform/machine/machine_root.h"

#include <cstdlib>
#include <mutex>
#include <optional>

namespace machine {
namespace {

std::mutex root_mutex;
std::optional<std::filesystem::path> current_root;

std::filesystem::path ChosenFolder() {
  // A variable that is set but empty counts as unset, and the next choice applies.
  if (const char* dir = std::getenv("VRNL_MACHINE"); dir && *dir)
    return dir;
  if (const char* dir = std::getenv("WINEPREFIX"); dir && *dir)
    return dir;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "/") / ".wine";
}

std::filesystem::path Checked(const std::filesystem::path& dir) {
  if (!IsMachineRoot(dir))
    throw MachineError("not a machine root: " + dir.string() +
                       " (it needs dosdevices/ and system.reg; make one with winmachine create)");
  return std::filesystem::absolute(dir).lexically_normal();
}

}  // namespace

bool IsMachineRoot(const std::filesystem::path& dir) {
  std::error_code ec;
  return std::filesystem::is_directory(dir / "dosdevices", ec) &&
         std::filesystem::is_regular_file(dir / "system.reg", ec);
}

const std::filesystem::path& CurrentRoot() {
  std::lock_guard lock(root_mutex);
  if (!current_root)
    current_root = Checked(ChosenFolder());
  return *current_root;
}

void SetCurrentRoot(const std::filesystem::path& dir) {
  auto checked = Checked(dir);
  std::lock_guard lock(root_mutex);
  current_root = std::move(checked);
}

std::filesystem::path StateFolder(const std::filesystem::path& root) {
  return root / ".vrnl";
}

}  // namespace machine
