// The base of the storers, which carry out the store and apply commands of one kind of item
// (files, registry, INI files, the environment) against the storage they work for.
#ifndef ENGINE_STORAGE_STORER_H_
#define ENGINE_STORAGE_STORER_H_

class Storage;

class Storer {
 public:
  explicit Storer(Storage& storage) : storage_(storage) {}
  Storer(const Storer&) = delete;
  Storer& operator=(const Storer&) = delete;
  virtual ~Storer() = default;

  Storage& GetStorage() const { return storage_; }

 private:
  Storage& storage_;
};

#endif  // ENGINE_STORAGE_STORER_H_
