// A network path: a prefix (two backslashes, or one), a server, a share and the rest.
#ifndef SHARED_PATHS_UNC_PATH_H_
#define SHARED_PATHS_UNC_PATH_H_

#include "shared/paths/path.h"

class UNCPath : public Path {
 public:
  using Path::Path;
  UNCPath(const Path& other) : Path(other) {}

  // Kind 0: two backslashes; kind 1: one.
  static std::string GetPrefix(int kind);
  // 1 when the text begins with exactly one separator, else 0.
  int GetPrefixKind() const;
  std::string GetPrefix() const { return GetPrefix(GetPrefixKind()); }

  // The prefix is followed by something other than a separator (or by the end of the text).
  bool IsUNC() const;
  // Fills each part asked for (any may be null); parts that are not there stay empty.
  void Split(std::string* server, std::string* share, std::string* rest) const;
  std::string GetServer() const;
  std::string GetShare() const;
  // Prefix, server, separator and share.
  std::string GetShareRoot() const;

  bool operator==(const UNCPath& other) const;
};

#endif  // SHARED_PATHS_UNC_PATH_H_
