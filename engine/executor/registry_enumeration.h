// One named enumeration of the registry storer: the key it walks, whether it walks the value
// catalog instead of the registry, and where each walk stands (made on the first request).
#ifndef ENGINE_EXECUTOR_REGISTRY_ENUMERATION_H_
#define ENGINE_EXECUTOR_REGISTRY_ENUMERATION_H_

#include <memory>
#include <string>

#include "engine/storage/kyv_catalog.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"

struct RegistryEnumeration {
  RegistryEnumeration(std::string key_path, bool from_catalog)
      : key_path(std::move(key_path)), from_catalog(from_catalog) {}

  std::unique_ptr<RegistryKey::SubKeyIterator> subkeys;
  std::unique_ptr<RegistryKey::ValueIterator> values;
  KYVConstIteratorPtr cursor;
  bool started = false;
  std::string key_path;
  bool from_catalog;
};

#endif  // ENGINE_EXECUTOR_REGISTRY_ENUMERATION_H_
