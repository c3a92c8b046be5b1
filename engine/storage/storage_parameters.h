// What a storage is made from: the base holds the log the storage writes to (may be null); each
// kind of storage adds what it needs and tells the kinds apart by their run-time type.
#ifndef ENGINE_STORAGE_STORAGE_PARAMETERS_H_
#define ENGINE_STORAGE_STORAGE_PARAMETERS_H_

class Log;

class StorageParameters {
 public:
  explicit StorageParameters(Log* log = nullptr) : log_(log) {}
  StorageParameters(const StorageParameters&) = default;
  StorageParameters& operator=(const StorageParameters&) = default;
  virtual ~StorageParameters() = default;

  Log* GetLog() const { return log_; }
  void SetLog(Log* log) { log_ = log; }

 private:
  Log* log_;
};

#endif  // ENGINE_STORAGE_STORAGE_PARAMETERS_H_
