// The path of an environment variable: a pseudo root that says where the variable lives, the
// separator and the variable's name.
#ifndef SHARED_PATHS_ENVIRONMENT_PATH_H_
#define SHARED_PATHS_ENVIRONMENT_PATH_H_

#include <string>

#include "shared/paths/path.h"

class EnvironmentPath : public Path {
 public:
  enum RootKind {
    kUnknownRoot = -1,
    kAutoexecRoot = -2,  // the start-up batch file of Windows 9x
    kCommonRoot = -3,    // the machine's environment
    kUserRoot = -4,      // the user's environment
    kProcessRoot = -5,   // the running process's environment
    kKyvRoot = -6,       // values the engine makes up; read-only
  };

  EnvironmentPath() = default;
  // The long root name of a kind from -2 to -6, then the name; any other kind: empty.
  EnvironmentPath(int kind, const std::string& name);
  EnvironmentPath(const std::string& text, const std::string& name = std::string());
  EnvironmentPath(const char* text) : EnvironmentPath(std::string(text ? text : "")) {}
  EnvironmentPath(const EnvironmentPath&) = default;
  EnvironmentPath& operator=(const EnvironmentPath&) = default;

  static std::string LongRootName(int kind);
  static std::string ShortRootName(int kind);

  // Not empty, no "=" or "%", and a root among the ten names (case ignored).
  virtual bool IsValid() const;
  bool HasLongRoot() const;
  int GetRootKind() const;
  // On Windows 9x the machine's and the user's environments are the start-up batch file's.
  int GetEffectiveRootKind() const;
  void SetRootForm(bool long_form);
  std::string GetName() const { return GetRemainder(); }
  bool SetName(const std::string& name);

  // This path in the other's root form, both lower-cased, byte by byte.
  int Compare(const EnvironmentPath& other) const;
  bool operator==(const EnvironmentPath& other) const { return Compare(other) == 0; }
  bool operator!=(const EnvironmentPath& other) const { return Compare(other) != 0; }
  bool operator<(const EnvironmentPath& other) const { return Compare(other) < 0; }
  bool operator<=(const EnvironmentPath& other) const { return Compare(other) <= 0; }
  bool operator>(const EnvironmentPath& other) const { return Compare(other) > 0; }
  bool operator>=(const EnvironmentPath& other) const { return Compare(other) >= 0; }
};

#endif  // SHARED_PATHS_ENVIRONMENT_PATH_H_
