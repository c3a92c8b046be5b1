/*
 * Chooses the kind of storage for given parameters. Registrations sit in a map under one mutex,
 * but tests and makers run over a copy with the mutex released, so one that calls back into the
 * factory does not lock it twice.
 */
#include "engine/storage/storage_factory.h"

#include "engine/storage/storage.h"

StorageFactory& StorageFactory::GetInstance() {
  static StorageFactory factory;
  return factory;
}

void StorageFactory::Register(const std::string& name, Test test, Maker maker, bool fallback) {
  std::lock_guard lock(mutex_);
  registrations_.try_emplace(name, Registration{std::move(test), std::move(maker), fallback});
}

bool StorageFactory::IsRegistered(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return registrations_.contains(name);
}

std::unique_ptr<Storage> StorageFactory::Create(const StorageParameters& parameters) const {
  for (const auto& [name, registration] : Snapshot()) {
    if (!registration.fallback && registration.test(parameters))
      return registration.maker(parameters);
  }
  // This takes a fresh copy, so a fallback registered by one of the tests above is already asked.
  return CreateFallback(parameters);
}

std::unique_ptr<Storage> StorageFactory::CreateFallback(const StorageParameters& parameters) const {
  for (const auto& [name, registration] : Snapshot()) {
    if (registration.fallback && registration.test(parameters))
      return registration.maker(parameters);
  }
  return nullptr;
}

std::map<std::string, StorageFactory::Registration> StorageFactory::Snapshot() const {
  std::lock_guard lock(mutex_);
  return registrations_;
}
