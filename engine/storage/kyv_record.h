// The base of the accessors that write an entry's data into a storage and read it back: the
// storage they work on and the error rules that decide, after a failed access, whether the
// failure stops the item or is cleared as handled.
#ifndef ENGINE_STORAGE_KYV_RECORD_H_
#define ENGINE_STORAGE_KYV_RECORD_H_

#include <cstdint>
#include <string>

class Log;
class Status;
class Storage;

class KYVRecord {
 public:
  enum class Side { kStore, kApply };

  explicit KYVRecord(Storage& storage) : storage_(storage) {}
  KYVRecord(const KYVRecord&) = delete;
  KYVRecord& operator=(const KYVRecord&) = delete;
  virtual ~KYVRecord() = default;

  virtual bool Verify(Status& status, bool check_checksum);

  Storage& GetStorage() const { return storage_; }
  // Whether the last store put the item's data into the storage. A store can succeed without it
  // (the live machine, an oversized value, a failure the store rule cleared); the caller must not
  // mark data as written then.
  bool IsWritten() const { return written_; }

 protected:
  void SetWritten(bool written) { written_ = written; }

  // After a failed access: the status's error decides. Invalid data (13) is logged with the item
  // name and cleared when `invalid_data_row` is set; 0 and access denied are cleared; -1 is
  // cleared when storing, and file or path not found and read fault when applying. A cleared
  // error is set back to 0 and the answer is true.
  bool ApplyErrorRule(Status& status,
                      Side side,
                      const std::string& item_name,
                      Log* log,
                      bool invalid_data_row = true) const;

  bool WriteWord(std::uint32_t word) const;
  bool ReadWord(std::uint32_t& word) const;

 private:
  Storage& storage_;
  bool written_ = false;
};

#endif  // ENGINE_STORAGE_KYV_RECORD_H_
