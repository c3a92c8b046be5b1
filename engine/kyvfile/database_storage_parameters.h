// The parameters of the storage whose contents are the machine itself, reached through the
// database-access server: those of a local storage, the server's client when one is named, and
// the texts of the login (OEM text, user name, password).
#ifndef ENGINE_KYVFILE_DATABASE_STORAGE_PARAMETERS_H_
#define ENGINE_KYVFILE_DATABASE_STORAGE_PARAMETERS_H_

#include <memory>
#include <string>

#include "engine/kyvfile/local_storage_parameters.h"

class DatabaseAccessClient;

class DatabaseStorageParameters : public LocalStorageParameters {
 public:
  // No path, no client and empty login texts.
  DatabaseStorageParameters();
  // The login password stays encrypted under the options manager's cipher.
  DatabaseStorageParameters(const LocalStorageParameters& local,
                            std::string oem,
                            std::string user,
                            const EncryptedString& user_password);
  // A copy holds its own client over the same server.
  DatabaseStorageParameters(const DatabaseStorageParameters& other);
  DatabaseStorageParameters& operator=(const DatabaseStorageParameters& other);
  ~DatabaseStorageParameters() override;

  // Null when the parameters name no client.
  DatabaseAccessClient* GetClient() const { return client_.get(); }
  // Holds a copy of `client` (none for null) in place of the one held.
  void SetClient(const DatabaseAccessClient* client);

  const std::string& GetOem() const { return oem_; }
  const std::string& GetUser() const { return user_; }
  const EncryptedString& GetUserPassword() const { return user_password_; }

 private:
  std::unique_ptr<DatabaseAccessClient> client_;
  std::string oem_;
  std::string user_;
  EncryptedString user_password_;
};

#endif  // ENGINE_KYVFILE_DATABASE_STORAGE_PARAMETERS_H_
