// An environment variable read, written and deleted wherever its root says it lives: the start-up
// batch file, the machine's or the user's environment in the registry, the process, or the
// engine's own read-only values.
#ifndef SHARED_PATHS_ENVIRONMENT_VALUE_H_
#define SHARED_PATHS_ENVIRONMENT_VALUE_H_

#include <optional>
#include <string>

#include "shared/memory/reference_counted_buffer.h"
#include "shared/paths/environment_path.h"
#include "shared/paths/registry_path.h"

class EnvironmentValueIterator;

class EnvironmentValue {
 public:
  using Iterator = EnvironmentValueIterator;

  EnvironmentValue() = default;
  explicit EnvironmentValue(const EnvironmentPath& path) : path_(path), live_(true) {}
  explicit EnvironmentValue(const std::string& path) : path_(path), live_(true) {}
  explicit EnvironmentValue(const char* path) : EnvironmentValue(std::string(path ? path : "")) {}
  EnvironmentValue(const EnvironmentValue&) = default;
  EnvironmentValue& operator=(const EnvironmentValue&) = default;
  virtual ~EnvironmentValue() = default;

  // HKEY_CURRENT_USER "Environment" and the machine's Session Manager "Environment".
  static RegistryPath GetUserEnvironmentKeyPath();
  static RegistryPath GetSystemEnvironmentKeyPath();

  const EnvironmentPath& GetPath() const { return path_; }
  std::string GetName() const { return path_.GetName(); }
  bool IsLive() const { return live_; }
  bool IsValid() const { return !live_ || (path_.IsValid() && !path_.GetName().empty()); }
  bool operator==(const EnvironmentValue& other) const;

  std::string GetString();
  int GetInt();
  bool GetBool();
  // False for the engine's values, a registry key that can be neither opened nor created, and a
  // start-up batch file that cannot be read or saved.
  bool SetString(const std::string& text);
  bool SetInt(int number);
  bool Delete();
  bool Exists();

  // The key whose values are the user environment (another user's loaded hive).
  void SetUserEnvironmentKey(const RegistryPath& key) { user_key_ = key; }
  const RegistryPath& GetUserEnvironmentKey() const { return user_key_; }

 private:
  friend class EnvironmentValueIterator;
  RegistryPath KeyOf(int kind) const;

  EnvironmentPath path_;
  std::string text_;
  bool live_ = false;
  RegistryPath user_key_ = GetUserEnvironmentKeyPath();
};

// The variables of one root, over the names collected when it starts.
class EnvironmentValueIterator {
 public:
  EnvironmentValueIterator(const EnvironmentPath& root,
                           const std::optional<RegistryPath>& user_key = std::nullopt);
  EnvironmentValueIterator(const std::string& root,
                           const std::optional<RegistryPath>& user_key = std::nullopt)
      : EnvironmentValueIterator(EnvironmentPath(root), user_key) {}
  EnvironmentValueIterator(const char* root,
                           const std::optional<RegistryPath>& user_key = std::nullopt)
      : EnvironmentValueIterator(std::string(root ? root : ""), user_key) {}

  bool IsValid() const { return !current_.GetPath().IsEmpty(); }
  EnvironmentValueIterator& operator++();
  EnvironmentValue& operator*() { return current_; }
  EnvironmentValue* operator->() { return &current_; }
  bool operator==(const EnvironmentValueIterator& other) const {
    return current_ == other.current_;
  }
  // Starts again and stops at the name (case ignored); false when it is not there.
  bool Find(const std::string& name);

 private:
  void Collect();

  ReferenceCounterPtr<CharBuffer> names_;
  int position_ = 0;
  EnvironmentPath root_;
  EnvironmentValue current_;
  std::optional<RegistryPath> user_key_;
};

#endif  // SHARED_PATHS_ENVIRONMENT_VALUE_H_
