/*
 * Adds an owned client and login texts to the local storage parameters. Copying and assigning both
 * go through SetClient, which clones the client, so no two objects share one.
 */
#include "engine/kyvfile/database_storage_parameters.h"

#include "engine/storage/database_access_client.h"

DatabaseStorageParameters::DatabaseStorageParameters()
    : LocalStorageParameters(std::string(),
                             0,
                             nullptr,
                             kSegmented,
                             EncryptedString(),
                             std::string(),
                             std::string()) {}

// The client starts out null here; a caller that needs one adds it with SetClient.
DatabaseStorageParameters::DatabaseStorageParameters(const LocalStorageParameters& local,
                                                     std::string oem,
                                                     std::string user,
                                                     const EncryptedString& user_password)
    : LocalStorageParameters(local),
      oem_(std::move(oem)),
      user_(std::move(user)),
      user_password_(user_password) {}

DatabaseStorageParameters::DatabaseStorageParameters(const DatabaseStorageParameters& other)
    : LocalStorageParameters(other),
      oem_(other.oem_),
      user_(other.user_),
      user_password_(other.user_password_) {
  // A unique_ptr cannot be copied, so client_ starts null and is filled with a clone of the
  // other's client, or stays null when there is none.
  SetClient(other.client_.get());
}

DatabaseStorageParameters& DatabaseStorageParameters::operator=(
    const DatabaseStorageParameters& other) {
  if (this != &other) {
    LocalStorageParameters::operator=(other);
    SetClient(other.client_.get());
    oem_ = other.oem_;
    user_ = other.user_;
    user_password_ = other.user_password_;
  }
  return *this;
}

// Defined here because the header only forward-declares DatabaseAccessClient, and unique_ptr needs
// the complete type to delete it.
DatabaseStorageParameters::~DatabaseStorageParameters() = default;

void DatabaseStorageParameters::SetClient(const DatabaseAccessClient* client) {
  // The new copy is made before the old client is released, so passing the client already held
  // works too.
  client_ = client ? std::make_unique<DatabaseAccessClient>(*client) : nullptr;
}
