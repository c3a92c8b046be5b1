// The data of a registry key in a storage: one zero word that says the key was captured. The
// live machine holds its keys itself, so nothing is written or read there.
#ifndef ENGINE_STORAGE_KEY_RECORD_H_
#define ENGINE_STORAGE_KEY_RECORD_H_

#include "engine/storage/kyv_record.h"

class RegistryKey;

class KeyRecord : public KYVRecord {
 public:
  using KYVRecord::KYVRecord;

  bool Store(Status& status, const RegistryKey& key);
  bool Apply(Status& status, const RegistryKey& key);
};

#endif  // ENGINE_STORAGE_KEY_RECORD_H_
