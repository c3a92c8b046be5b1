// The environment side of every store, apply, query and change command. An environment path
// names one of the pseudo roots (the start-up batch file, the machine's or the user's environment,
// the process, the engine's own values) and a variable; storing records one variable or every
// variable of a root in the value catalog with its text, applying writes them back in place or
// under another root and name. Variables of the user's environment are recorded under the
// registry key that holds them, which follows the profile being handled.
#ifndef ENGINE_EXECUTOR_ENVIRONMENT_STORER_H_
#define ENGINE_EXECUTOR_ENVIRONMENT_STORER_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/kyv_catalog.h"
#include "engine/storage/storer.h"
#include "shared/paths/environment_path.h"
#include "shared/paths/registry_path.h"
#include "shared/process/status.h"

class EnvironmentValue;
class ValuePath;
struct EnvironmentEnumeration;

class EnvironmentStorer : public Storer {
 public:
  explicit EnvironmentStorer(Storage& storage);
  ~EnvironmentStorer() override;

  // Each returns true when the work succeeded and the status is not cancelled; a null status is
  // replaced by a new 0..100 one. An empty variable name means the path's own name, or, when the
  // path names none, every variable of its root.
  bool Store(const StatusPtr& status,
             const EnvironmentPath& path,
             const std::string& name,
             bool mapped,
             const std::string& delimiters);
  // Writes the stored variable, or every stored variable of the root, back in place (once, until
  // the applied mark is cleared) or, with a destination, under its root and the new name when one
  // is given.
  bool Apply(const StatusPtr& status,
             const EnvironmentPath& path,
             const std::string& name,
             const EnvironmentPath& destination,
             const std::string& new_name,
             bool mapped,
             const std::string& delimiters,
             bool short_path);

  bool Exists(bool from_catalog, const EnvironmentPath& path, const std::string& name);
  std::string RetrieveValue(const StatusPtr& status,
                            const EnvironmentPath& path,
                            const std::string& name,
                            bool from_catalog);
  bool SetValue(const EnvironmentPath& path, const std::string& name, const std::string& text);
  // One variable; without a name every variable of the root until one cannot be deleted, which
  // answers false.
  bool Delete(const EnvironmentPath& path, const std::string& name);

  // Named enumerations of a root's variable names, one per request; after the last name the
  // enumeration ends and frees its name.
  bool BeginEnum(const std::string& name, const EnvironmentPath& path, bool from_catalog);
  bool Enum(const std::string& name, std::string& variable_name);
  void EndAllEnumerations();

  // The registry key of the user's environment variables: HKEY_CURRENT_USER's "Environment"
  // until a profile's key is set.
  void SetUserEnvironmentKey(const RegistryPath& key) { user_key_ = key; }
  const RegistryPath& GetUserEnvironmentKey() const { return user_key_; }

 private:
  // The root of a path and the variable named by `name`, else by the path.
  void Prepare(const EnvironmentPath& path, const std::string& name);
  // Where a root's variables are entered in the catalog.
  ValuePath Container(const EnvironmentPath& root) const;
  EnvironmentValue MakeValue(const EnvironmentPath& root, const std::string& name) const;
  KYVConstIteratorPtr FindEntry() const;
  std::vector<std::string> LiveNames(const EnvironmentPath& root) const;

  bool StoreVariable(const StatusPtr& status);
  bool ApplyVariable(const StatusPtr& status, const KYVConstIteratorPtr& entry);

  bool whole_level_ = false;
  bool mapped_ = false;
  bool short_path_ = false;
  std::string delimiters_;
  EnvironmentPath root_;
  std::string name_;
  EnvironmentPath destination_;
  std::string new_name_;
  bool moving_ = false;
  RegistryPath user_key_;
  std::map<std::string, std::unique_ptr<EnvironmentEnumeration>> enumerations_;
};

#endif  // ENGINE_EXECUTOR_ENVIRONMENT_STORER_H_
