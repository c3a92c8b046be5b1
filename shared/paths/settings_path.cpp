#include "shared/paths/settings_path.h"

bool SettingsPath::HasRootMark() const {
  const std::string& separator = GetSeparator();
  return text_.starts_with(separator + separator);
}

int SettingsPath::GetDepth() const {
  int depth = Path::GetDepth();
  return HasRootMark() ? depth - 2 : depth;
}

std::string SettingsPath::GetRoot() const {
  if (!HasRootMark())
    return Path::GetRoot();
  const std::string& separator = GetSeparator();
  std::size_t start = 2 * separator.size();
  auto end = text_.find(separator.front(), start);
  return text_.substr(0, end == std::string::npos ? text_.size() : end);
}

std::size_t SettingsPath::GetRootLength() const {
  return GetRoot().size();
}
