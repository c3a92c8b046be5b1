// An INI entry named by a path: the file (ending in ".ini"), the section and the key, joined by
// the separator. A backslash inside a section or key name is written "[092]".
#ifndef SHARED_PATHS_INI_PATH_H_
#define SHARED_PATHS_INI_PATH_H_

#include <string>

#include "shared/paths/file_path.h"
#include "shared/paths/path.h"

class IniPath : public Path {
 public:
  using Path::Path;
  IniPath(const Path& other) : Path(other) {}

  static std::string Escape(const std::string& name);
  // Each "[" with the decimal digits after it and the character that closes them becomes the
  // character those digits number (modulo 256). A "[" without digits stays as written.
  static std::string Unescape(const std::string& text);

  // Fills each part asked for (any may be null); parts that are not there are empty.
  void Split(std::string* file, std::string* section, std::string* key, bool unescape) const;
  FilePath GetFile() const;
  std::string GetSection() const;
  std::string GetKey() const;
  // Non-empty parts replace the current ones (section and key escaped here).
  void SetParts(const std::string& file, const std::string& section, const std::string& key);
  // An empty key removes the key.
  void SetKey(const std::string& key);

  bool operator==(const IniPath& other) const;
};

#endif  // SHARED_PATHS_INI_PATH_H_
