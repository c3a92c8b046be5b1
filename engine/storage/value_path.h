// The path of a value container or value: a registry path, an INI path (file, section, key) or an
// environment path under one of the pseudo-roots.
#ifndef ENGINE_STORAGE_VALUE_PATH_H_
#define ENGINE_STORAGE_VALUE_PATH_H_

#include <string>

#include "shared/paths/path.h"

class ValuePath : public Path {
 public:
  static constexpr int kNone = 0;
  static constexpr int kRegistry = 1;
  static constexpr int kIni = 2;
  static constexpr int kEnvironment = 3;

  ValuePath() = default;
  ValuePath(std::string text) : Path(std::move(text)) {}
  ValuePath(const char* text) : Path(text) {}
  ValuePath(const Path& other) : Path(other) {}

  int GetKind() const;
  static bool IsValuePath(const Path& path) { return ValuePath(path).GetKind() != kNone; }

  // By upper-cased texts, byte by byte.
  bool operator==(const ValuePath& other) const;
  bool operator<(const ValuePath& other) const;
};

#endif  // ENGINE_STORAGE_VALUE_PATH_H_
