// A path of the settings tree. A text that begins with the separator written twice carries a root
// mark: the two separators belong to the root and count as no component.
#ifndef SHARED_PATHS_SETTINGS_PATH_H_
#define SHARED_PATHS_SETTINGS_PATH_H_

#include "shared/paths/path.h"

class SettingsPath : public Path {
 public:
  using Path::Path;
  SettingsPath(const Path& other) : Path(other) {}

  bool HasRootMark() const;
  int GetDepth() const override;
  std::string GetRoot() const override;
  std::size_t GetRootLength() const override;
};

#endif  // SHARED_PATHS_SETTINGS_PATH_H_
