// Typed access to the engine's options through the current engine driver, kept in three caches
// by type (names compared without case) so that most reads cost no request: after a driver
// change one bulk "GetOption" fills them all. It also keeps the connection password the user
// gave, encrypted, and lends its cipher and key to the code that encrypts a typed password.
//
// No lock: the UI thread and the task runner's worker take turns.
#ifndef WIZARD_CORE_OPTIONS_ACCESSOR_H_
#define WIZARD_CORE_OPTIONS_ACCESSOR_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "wizard/driver/kyv_engine_driver.h"

class DESEncryption;
class EncryptedString;
class EncryptionKey;

class OptionsAccessor {
 public:
  // The cipher is DES mode 2; the key is the machine's connection-password key setting.
  OptionsAccessor();
  OptionsAccessor(const OptionsAccessor&) = delete;
  OptionsAccessor& operator=(const OptionsAccessor&) = delete;
  virtual ~OptionsAccessor();

  // The caches go stale in any case, so the next read reloads them from the driver's engine.
  void SetEngineDriver(const KYVEngineDriverPtr& driver);

  // A value the engine does not give reads as empty, false or -1, and is cached so.
  std::string GetString(const std::string& name);
  bool GetBoolean(const std::string& name);
  std::int32_t GetInteger(const std::string& name);
  // Nothing happens when the cache holds the same value; otherwise, with `send`, a "SetOption" is
  // posted to the driver. The cache takes the value whatever the engine does. Always true.
  bool SetString(const std::string& name, const std::string& value, bool send);
  bool SetBoolean(const std::string& name, bool value, bool send);
  bool SetInteger(const std::string& name, std::int32_t value, bool send);

  void ClearCache();
  // Fills the caches with every option from one "GetOption" without children, sent to the
  // engine directly; false when the call or the reading of its reply failed.
  bool LoadAllOptions();

  void SetPassword(const EncryptedString& password);
  const EncryptedString& GetPassword() const { return *password_; }
  const DESEncryption& GetCipher() const { return *cipher_; }
  const EncryptionKey& GetKey() const { return *key_; }

 private:
  template <class T, class Reader>
  T Get(std::map<std::string, T>& cache, const std::string& name, const char* type, Reader read);
  template <class T, class Setter>
  bool Set(std::map<std::string, T>& cache,
           const std::string& name,
           const T& value,
           const char* type,
           bool send,
           Setter set);

  std::unique_ptr<DESEncryption> cipher_;
  std::unique_ptr<EncryptionKey> key_;
  std::unique_ptr<EncryptedString> password_;
  std::map<std::string, bool> booleans_;
  std::map<std::string, std::int32_t> integers_;
  std::map<std::string, std::string> texts_;
  KYVEngineDriverPtr driver_;
  bool stale_ = true;
};

#endif  // WIZARD_CORE_OPTIONS_ACCESSOR_H_
