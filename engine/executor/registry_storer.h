// The registry side of every store, apply, query and change command. Storing reads keys and
// values from the machine's registry and records them in the storage's value catalog with their
// data; applying writes catalog entries back into the registry, in place or moved, with or
// without mapping of the paths inside the values; the queries answer from the registry or from
// the catalog. While another account's profile is handled, HKEY_CURRENT_USER paths reach that
// profile's hive instead.
#ifndef ENGINE_EXECUTOR_REGISTRY_STORER_H_
#define ENGINE_EXECUTOR_REGISTRY_STORER_H_

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/storage/kyv_catalog.h"
#include "engine/storage/storer.h"
#include "shared/paths/registry_path.h"
#include "shared/process/status.h"

class KeyRecord;
class RegistryKey;
class RegistryValue;
class ValueCatalog;
class ValueRecord;
struct RegistryApplyContext;
struct RegistryEnumeration;

class RegistryStorer : public Storer {
 public:
  explicit RegistryStorer(Storage& storage);
  ~RegistryStorer() override;

  // Store side. Each returns true when the work succeeded and the status is not cancelled; a
  // null status is replaced by a new 0..100 one.
  //
  // One value of a key (an empty name is the key's unnamed value), or the key itself and, with
  // `with_values`, all its values.
  bool Store(const StatusPtr& status,
             const RegistryPath& key_path,
             const std::optional<std::string>& value_name,
             bool mapped,
             const std::string& delimiters,
             bool with_values);
  bool StoreValues(const StatusPtr& status, const RegistryPath& key_path, RegistryKey& key);
  // A key, its values and its whole subtree; a key that cannot be read is skipped, so only
  // cancellation fails.
  bool StoreSubkeys(const StatusPtr& status,
                    const RegistryPath& key_path,
                    bool mapped,
                    const std::string& delimiters);
  bool StoreKeyEntry(const StatusPtr& status, const RegistryPath& key_path, const RegistryKey& key);
  bool StoreValueEntry(const StatusPtr& status,
                       const RegistryPath& key_path,
                       const RegistryValue& value);

  // Enters a profile (`from` its registry root, `to` where HKEY_CURRENT_USER paths are to reach
  // on this machine) or leaves it (the bare HKEY_CURRENT_USER twice).
  void SetProfileContext(const RegistryPath& from, const RegistryPath& to);
  // The redirection of HKEY_CURRENT_USER paths; true when `path` was changed.
  bool MapCurrentUserPath(RegistryPath& path) const;

  // Apply side: one value, or a key with its values (Apply); a key with its values and its whole
  // subtree (ApplySubkeys). The source entry is found by the path as given; writing goes to the
  // destination when one is given, else to the source path, redirected.
  bool Apply(const StatusPtr& status,
             const RegistryPath& source_path,
             const std::optional<std::string>& value_name,
             const RegistryPath& destination_path,
             const std::optional<std::string>& new_value_name,
             bool mapped,
             const std::optional<std::string>& delimiters,
             bool short_path);
  bool ApplySubkeys(const StatusPtr& status,
                    const RegistryPath& source_path,
                    const RegistryPath& destination_path,
                    bool mapped,
                    bool short_path,
                    const std::optional<std::string>& delimiters);

  // Queries, from the registry or, when asked and this is not the source side, from the catalog.
  bool KeyExists(const RegistryPath& key_path, bool from_catalog);
  bool ValueExists(const RegistryPath& key_path, const std::string& value_name, bool from_catalog);
  // The value as text: strings as they are, REG_DWORD in decimal, anything else as blank-separated
  // two-digit hexadecimal bytes; a missing value is empty.
  std::string RetrieveValue(const StatusPtr& status,
                            const RegistryPath& key_path,
                            const std::string& value_name,
                            bool from_catalog);

  // Named enumerations of a key's subkeys or values, one name per request; a name cannot be
  // begun twice while open, and the enumeration ends (freeing the name) after its last item.
  bool BeginEnum(const std::string& name, const RegistryPath& key_path, bool from_catalog);
  bool EnumKey(const std::string& name, std::string& subkey_name);
  bool EnumValue(const std::string& name, std::string& value_name);
  void EndAllEnumerations();

  // Changes to the registry.
  bool CreateKey(const RegistryPath& key_path);
  // The value from its text: REG_SZ as it is, the DWORD types as an unsigned decimal number
  // (written as REG_DWORD), REG_EXPAND_SZ and REG_MULTI_SZ as text, other types as hexadecimal
  // bytes.
  bool SetValue(const RegistryPath& key_path,
                const std::string& value_name,
                const std::string& data,
                win::DWORD type);
  // Deletes the key (only an empty one when asked) and, for `levels` above 1, its parents that
  // became empty; a key that does not exist succeeds.
  bool DeleteKey(const RegistryPath& key_path, bool only_if_empty, int levels);
  bool DeleteValue(const RegistryPath& key_path, const std::string& value_name);
  // Sets or clears the applied flag on the entry (a key with its children); clearing also clears
  // the applied-in-subtree flag.
  void MarkApplied(bool applied,
                   const RegistryPath& key_path,
                   const std::optional<std::string>& value_name);
  // How many levels of the path, from its end, do not exist.
  int CountMissingKeys(const RegistryPath& key_path) const;

  ShareableReferenceCounterPtr<ValueCatalog> GetValueCatalog() const;
  KeyRecord* GetKeyRecord() const;
  ValueRecord* GetValueRecord() const;

 private:
  bool ApplyEntry(const StatusPtr& status,
                  const KYVConstIteratorPtr& entry,
                  RegistryApplyContext& context);
  bool IsEntryApplicable(const KYV& entry, const RegistryApplyContext& context) const;
  bool ApplyValueEntry(const StatusPtr& status,
                       const KYVConstIteratorPtr& entry,
                       const RegistryApplyContext& context,
                       RegistryKey& key);
  bool ApplyKeyEntry(const StatusPtr& status, const KYVConstIteratorPtr& entry, RegistryKey& key);
  // The next name of an enumeration's subkeys (`values` false) or values.
  bool NextEnumerated(const std::string& name, bool values, std::string& item_name);
  void CountRegistryValue();

  KYVConstIteratorPtr held_current_user_;
  bool mapped_ = false;
  std::string delimiters_;
  bool redirected_ = false;
  RegistryPath redirection_root_;
  std::map<std::string, std::unique_ptr<RegistryEnumeration>> enumerations_;
};

#endif  // ENGINE_EXECUTOR_REGISTRY_STORER_H_
