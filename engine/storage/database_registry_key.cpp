/*
 * Implements a registry key whose handles sit in reference-counted KeyHandle objects. Open
 * resolves the subkey text against the parent's handle and writes the result into own_, so keys
 * that share that object see it open or closed together. Registry calls go through Route, and
 * Record keeps their codes for GetLastError.
 */
#include "engine/storage/database_registry_key.h"

#include "engine/storage/database_access_client.h"
#include "engine/storage/database_registry_key_iterator.h"
#include "engine/storage/database_registry_route.h"
#include "platform/win/error.h"
#include "shared/paths/registry_path.h"
#include "shared/paths/registry_value.h"

DatabaseRegistryKey::DatabaseAccess::DatabaseAccess(const DatabaseAccessClient* client)
    : client_(client ? std::make_unique<DatabaseAccessClient>(*client) : nullptr) {}

DatabaseRegistryKey::DatabaseAccess::~DatabaseAccess() = default;

DatabaseRegistryKey::KeyHandle::~KeyHandle() {
  // A handle held with open false, such as a predefined root, belongs to someone else and is left
  // alone.
  if (open && key)
    DatabaseRegistryRoute(access ? access->GetClient() : nullptr).CloseKey(key);
}

DatabaseRegistryKey::DatabaseRegistryKey(win::HKEY root,
                                         win::REGSAM access,
                                         const DatabaseAccessClient* client)
    : parent_(new KeyHandle), own_(new KeyHandle), access_(new DatabaseAccess(client)) {
  if (!root)
    return;
  win::HKEY reopened = nullptr;
  // On failure own_ stays the empty handle and the code is left in last_error_.
  if (Record(Route().OpenKey(root, std::string(), access, &reopened)))
    own_ = new KeyHandle(reopened, true, access_);
}

// Shares the parent's handle object instead of copying its HKEY, so a parent that is opened after
// this call still serves as the base for Open.
DatabaseRegistryKey::DatabaseRegistryKey(const DatabaseRegistryKey& parent,
                                         const std::string& sub_key,
                                         const DatabaseAccessClient* client)
    : parent_(parent.own_),
      own_(new KeyHandle),
      sub_key_(sub_key),
      access_(new DatabaseAccess(client)) {}

DatabaseRegistryKey::DatabaseRegistryKey(const std::string& path,
                                         const DatabaseAccessClient* client)
    : own_(new KeyHandle), access_(new DatabaseAccess(client)) {
  RegistryPath registry_path(path);
  // The predefined root is never closed.
  parent_ = new KeyHandle(registry_path.GetRootKey());
  sub_key_ = registry_path.GetRemainder();
}

// A handle object that is still empty is replaced, not shared. Otherwise opening the copy would
// also open the original through the common own_.
DatabaseRegistryKey::DatabaseRegistryKey(const DatabaseRegistryKey& other)
    : parent_(other.parent_->key ? other.parent_ : new KeyHandle),
      own_(other.own_->key ? other.own_ : new KeyHandle),
      sub_key_(other.sub_key_),
      last_error_(other.last_error_),
      access_(other.access_) {}

DatabaseRegistryKey& DatabaseRegistryKey::operator=(const DatabaseRegistryKey& other) {
  if (this != &other) {
    parent_ = other.parent_->key ? other.parent_ : new KeyHandle;
    own_ = other.own_->key ? other.own_ : new KeyHandle;
    sub_key_ = other.sub_key_;
    last_error_ = other.last_error_;
    access_ = other.access_;
  }
  return *this;
}

DatabaseRegistryKey::~DatabaseRegistryKey() = default;

DatabaseRegistryRoute DatabaseRegistryKey::Route() const {
  return DatabaseRegistryRoute(access_->GetClient());
}

bool DatabaseRegistryKey::Record(win::LONG result) {
  last_error_ = result;
  return result == win::ERROR_SUCCESS;
}

bool DatabaseRegistryKey::Open(win::REGSAM access) {
  // An open key keeps the rights it was opened with: `access` is ignored and last_error_ is not
  // touched.
  if (IsOpen())
    return true;
  const win::HKEY base = parent_->key ? parent_->key : own_->key;
  win::HKEY opened = nullptr;
  if (!Record(Route().OpenKey(base, sub_key_, access, &opened)))
    return false;
  own_->key = opened;
  own_->open = true;
  // The handle holds the client itself, so its destructor can still use the right route after this
  // key has gone.
  own_->access = access_;
  return true;
}

void DatabaseRegistryKey::Close() {
  if (own_->open && own_->key)
    Record(Route().CloseKey(own_->key));
  // Clears the shared object, so each copy that shares this handle becomes closed as well and none
  // closes it a second time.
  own_->key = nullptr;
  own_->open = false;
}

win::DWORD DatabaseRegistryKey::GetSubKeyCount() {
  if (!IsOpen())
    return 0;
  win::DWORD count = 0;
  // last_error_ tells a failed query from a key with no subkeys. A key that is not open answers 0
  // and leaves last_error_ as it was.
  Record(Route().QueryInfo(own_->key, &count, nullptr, nullptr, nullptr, nullptr));
  return count;
}

DatabaseRegistryKey::ValueIterator DatabaseRegistryKey::FindValue(const std::string& name) {
  if (!IsOpen())
    return EndValues();
  const DatabaseRegistryRoute route = Route();
  win::DWORD size = 0;
  // Asks for the size alone. ERROR_MORE_DATA is accepted because ReadValue grows its buffer, which
  // also covers a value that grows between the two calls.
  const win::LONG result = route.QueryValue(own_->key, name, nullptr, nullptr, &size);
  Record(result);
  if (result != win::ERROR_SUCCESS && result != win::ERROR_MORE_DATA)
    return EndValues();
  RegistryValue value;
  if (!Record(route.ReadValue(own_->key, name, size, &value)))
    return EndValues();
  return ValueIterator(*this, value);
}

DatabaseRegistryKey::SubKeyIterator DatabaseRegistryKey::BeginSubKeys() const {
  return SubKeyIterator(*this, false);
}

DatabaseRegistryKey::SubKeyIterator DatabaseRegistryKey::EndSubKeys() const {
  return SubKeyIterator(*this, true);
}

DatabaseRegistryKey::ValueIterator DatabaseRegistryKey::BeginValues() const {
  return ValueIterator(*this, false);
}

DatabaseRegistryKey::ValueIterator DatabaseRegistryKey::EndValues() const {
  return ValueIterator(*this, true);
}

bool DatabaseRegistryKey::operator==(const DatabaseRegistryKey& other) const {
  // Handles are compared as numbers, so the same path opened twice can compare unequal, while
  // copies sharing an open handle compare equal.
  return parent_->key == other.parent_->key && own_->key == other.own_->key &&
         sub_key_ == other.sub_key_;
}
