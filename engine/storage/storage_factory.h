// The kinds of storage that can be made from parameters, one list per process. Each kind
// registers a name, a test of the parameters and a maker; Create asks the kinds in name order,
// first those that are not fallbacks, then the fallbacks.
#ifndef ENGINE_STORAGE_STORAGE_FACTORY_H_
#define ENGINE_STORAGE_STORAGE_FACTORY_H_

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class Storage;
class StorageParameters;

class StorageFactory {
 public:
  using Test = std::function<bool(const StorageParameters&)>;
  using Maker = std::function<std::unique_ptr<Storage>(const StorageParameters&)>;

  static StorageFactory& GetInstance();

  // A name already registered keeps its first registration.
  void Register(const std::string& name, Test test, Maker maker, bool fallback);
  bool IsRegistered(const std::string& name) const;

  // The storage of the first kind (not a fallback) whose test accepts the parameters, also when
  // its maker gives none; without one, CreateFallback.
  std::unique_ptr<Storage> Create(const StorageParameters& parameters) const;
  // The same over the fallback kinds; none when no kind accepts.
  std::unique_ptr<Storage> CreateFallback(const StorageParameters& parameters) const;

 private:
  struct Registration {
    Test test;
    Maker maker;
    bool fallback;
  };

  // The registrations, copied so that a test or maker may register kinds itself.
  std::map<std::string, Registration> Snapshot() const;

  mutable std::mutex mutex_;
  // Names compare byte by byte.
  std::map<std::string, Registration> registrations_;
};

#endif  // ENGINE_STORAGE_STORAGE_FACTORY_H_
