// OptionsManager: the process's one cache of the engine's options, in front of the options
// component that keeps the options file. It tells observers when a value changes, writes and
// reads the options block of a template, builds the registry locations of the engine's keys and
// holds the cipher and key of the passwords that travel in requests.
//
// Every member may be called from several threads at once (requests, workers and network
// threads read options): the cache and the component are used under one lock, and observers are
// called after it is left.
#ifndef ENGINE_REQUEST_OPTIONS_MANAGER_H_
#define ENGINE_REQUEST_OPTIONS_MANAGER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/request/observer_mgr.h"
#include "shared/crypto/des_encryption.h"
#include "shared/crypto/encrypted_data.h"
#include "shared/crypto/encryption_key.h"
#include "shared/memory/exclusive_access.h"
#include "shared/values/value_property_manager.h"

class KYVOption;
class KYVXMLAccessor2;
namespace mfc {
class CArchive;
}

class OptionsManager {
 public:
  // What observers are told of a changed option.
  struct OptionInfo {
    enum Type : std::int32_t { kBoolean = 0, kText = 1, kNumber = 2 };

    std::string name;
    Type type = kBoolean;
    std::int32_t number = 0;
    bool flag = false;
    std::string text;
  };
  using OptionObserver = Observer<OptionsManager, std::string, OptionInfo>;

  enum class RegistryRoot { kCurrentUser, kLocalMachine };

  static constexpr int kDesMode = 2;
  static constexpr char kCurrentVersion[] = "4.0";
  // Versions of the engine, oldest first.
  static std::span<const char* const> GetKnownVersions();

  // Adds one use; the first creates the manager and has the log options applied again. Throws
  // ComException with E_FAIL when the options component cannot be created ("IKYVXMLAccessor2")
  // or the password key setting is damaged; no manager exists then.
  static bool Initialize();
  // Drops one use; the last destroys the manager.
  static void Uninitialize();
  // The manager, or null while there is none. Valid until the last Uninitialize.
  static OptionsManager* GetInstance();
  // Keeps the options file's path (empty: the component finds its own file) and rebuilds a
  // manager that has exactly one user on it.
  static void SetOptionsFile(const std::string& path);
  static std::string GetOptionsFile();
  // Installed by the log manager: applies the log options. Called when a manager is made and
  // after a template's options block was read.
  static void SetLogOptionsApplier(std::function<void()> applier);

  OptionsManager(const OptionsManager&) = delete;
  OptionsManager& operator=(const OptionsManager&) = delete;
  ~OptionsManager();

  // From the cache (names compare with case), else from the options component; the component's
  // answer, or the empty value of a failed read, is cached.
  std::string GetStringOption(const std::string& name);
  bool GetBoolOption(const std::string& name);
  std::int32_t GetIntOption(const std::string& name);

  // Unless `cache_only`, the value is first written to the options component; a refused write
  // returns false and changes nothing. Then the cache takes it and the name's observers are told.
  bool SetStringOption(const std::string& name, const std::string& value, bool cache_only);
  bool SetBoolOption(const std::string& name, bool value, bool cache_only);
  bool SetIntOption(const std::string& name, std::int32_t value, bool cache_only);

  // A copy of the cache, in the order the options were first read or set.
  std::vector<ValueProperty> GetCachedOptions() const;

  void Register(const std::string& name, OptionObserver* observer);
  void Unregister(const std::string& name, OptionObserver* observer);

  // Writes the options file.
  bool Save();

  // The error numbers of "Non-Fatal Migration Errors", sorted, each once, always with 0.
  std::vector<std::int32_t> GetNonFatalErrors();

  // The options block of a template: "KOMp", version 1, 4 reserved bytes, the count and one
  // record per option of the options component. Reading takes the values of the options the
  // options file knows into the cache only (the file is not changed) and skips the others;
  // another tag or version throws CArchiveException badSchema.
  void Serialize(mfc::CArchive& archive);
  // Reads the options block of a user's template: every record is read before any is taken, and
  // the options that name where scripts, programs, logs and exclusion lists are found are left
  // as they are (see IsTemplateLocationOption); the names of those passed over are returned.
  std::vector<std::string> LoadFromTemplate(mfc::CArchive& archive);
  // Whether a template may not set the option: a location the engine runs or reads from.
  static bool IsTemplateLocationOption(const std::string& name);

  // "HKCU\SOFTWARE\Talvora Systems\<product>\<version>" or "HKLM\...": the product is
  // "Varnell Tan" for versions below 4, else "KYV Engine".
  static std::string GetVersionKey(const std::string& version, RegistryRoot root);
  static std::string GetSettingsKey(const std::string& version, RegistryRoot root);
  // The current user's "Utility" key of a version.
  static std::string GetUtilityKey(const std::string& version);
  // Entry `index` of the table of the engine's named keys (0: "Utility"); empty for another.
  static std::string GetKeyPath(int index, const std::string& version = kCurrentVersion);

  // The cipher and key of the passwords in requests.
  const DESEncryption& GetCipher() const { return cipher_; }
  const EncryptionKey& GetKey() const { return key_; }
  void SetConnectionPassword(const EncryptedString& password);
  EncryptedString GetConnectionPassword() const;

 private:
  OptionsManager();

  template <class Read>
  auto ReadOption(const std::string& name, Read read);
  template <class Write>
  bool WriteOption(const ValueProperty& value,
                   const OptionInfo& info,
                   bool cache_only,
                   Write write);
  void Store(mfc::CArchive& archive);
  void Load(mfc::CArchive& archive);
  // The records of an options block, read whole.
  static std::vector<KYVOption> ReadBlock(mfc::CArchive& archive);
  // Takes the value of a record whose option the options file knows; false for another.
  bool TakeOption(KYVOption& option);

  const DESEncryption cipher_{kDesMode};
  EncryptionKey key_;
  EncryptedString connection_password_;
  std::unique_ptr<KYVXMLAccessor2> accessor_;
  ValuePropertyManager cache_;
  ObserverMgr<OptionsManager, std::string, OptionInfo> observers_{*this};
  // Guards the cache, the component and the connection password.
  VirtualExclusiveAccess<CriticalSection> lock_;
};

#endif  // ENGINE_REQUEST_OPTIONS_MANAGER_H_
