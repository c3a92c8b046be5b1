// The base of the accessors that write an entry's data into a storage and read it back: the
// storage they work on and the error rules that decide, after a failed access, whether the
// failure stops the item or is cleared as handled.
#ifndef ENGINE_STORAGE_KYV_RECORD_H_
#define ENGINE_STORAGE_KYV_RECORD_H_

#include <cstdint>
#include <string>

#include "shared/memory/reference_counter.h"

class Log;
class PathMap;
class Status;
class Storage;

using PathMapPtr = ShareableReferenceCounterPtr<PathMap>;

class KYVRecord {
 public:
  enum class Side { kStore, kApply };

  explicit KYVRecord(Storage& storage);
  KYVRecord(const KYVRecord&) = delete;
  KYVRecord& operator=(const KYVRecord&) = delete;
  virtual ~KYVRecord();

  virtual bool Verify(Status& status, bool check_checksum);

  Storage& GetStorage() const { return storage_; }

  // The maps a value goes through when it is applied, read with mapping, and stored; none until
  // the storage hands its map over.
  const PathMapPtr& GetApplyPathMap() const { return apply_map_; }
  const PathMapPtr& GetReadPathMap() const { return read_map_; }
  const PathMapPtr& GetStorePathMap() const { return store_map_; }
  void SetApplyPathMap(const PathMapPtr& map);
  void SetReadPathMap(const PathMapPtr& map);
  void SetStorePathMap(const PathMapPtr& map);
  // Whether the last store put the item's data into the storage. A store can succeed without it
  // (the live machine, an oversized value, a failure the store rule cleared); the caller must not
  // mark data as written then.
  bool IsWritten() const { return written_; }

 protected:
  void SetWritten(bool written) { written_ = written; }

  // After a failed access: the status's error decides. Invalid data (13) is logged with the item
  // name and cleared when `invalid_data_row` is set (an item not applied is noted as left out); 0
  // and access denied are cleared; -1 is cleared when storing, and file or path not found and read
  // fault when applying. A cleared error is set back to 0 and the answer is true.
  bool ApplyErrorRule(Status& status,
                      Side side,
                      const std::string& item_name,
                      Log* log,
                      bool invalid_data_row = true) const;

  bool WriteWord(std::uint32_t word) const;
  bool ReadWord(std::uint32_t& word) const;

 private:
  Storage& storage_;
  PathMapPtr apply_map_;
  PathMapPtr read_map_;
  PathMapPtr store_map_;
  bool written_ = false;
};

#endif  // ENGINE_STORAGE_KYV_RECORD_H_
