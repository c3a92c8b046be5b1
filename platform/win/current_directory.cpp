#include "platform/win/current_directory.h"

#include <array>
#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/win/path_resolver.h"

namespace win {
namespace {

struct State {
  std::mutex mutex;
  std::optional<std::string> current;
  std::array<std::string, 26> per_drive;
};

State& GetState() {
  static State state;
  return state;
}

int DriveIndex(char drive) {
  return (drive & ~0x20) - 'A';
}

// Called with the mutex held.
const std::string& CurrentLocked(State& state) {
  if (!state.current) {
    std::error_code ec;
    auto here = std::filesystem::current_path(ec);
    std::optional<std::string> windows;
    if (!ec)
      windows = HostToWindowsPath(here);
    state.current = windows ? *windows : std::string("C:\\");
  }
  return *state.current;
}

}  // namespace

std::string CurrentDirectory() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  return CurrentLocked(state);
}

std::string CurrentDirectoryOfDrive(char drive) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  const std::string& current = CurrentLocked(state);
  char upper = static_cast<char>(drive & ~0x20);
  if (current.size() >= 2 && current[1] == ':' && (current[0] & ~0x20) == upper)
    return current;
  const std::string& remembered = state.per_drive[DriveIndex(upper)];
  if (!remembered.empty())
    return remembered;
  return std::string(1, upper) + ":\\";
}

void SetCurrentDirectoryPath(const std::string& full) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.current = full;
  if (full.size() >= 2 && full[1] == ':')
    state.per_drive[DriveIndex(full[0])] = full;
}

}  // namespace win
