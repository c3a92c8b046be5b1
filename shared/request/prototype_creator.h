// A registry of prototypes by name: each prototype makes new objects of its own class for an
// argument. One registry per kind, made on first use and destroyed, with its prototypes, at exit.
//
//   using Registry = TPrototypeCreator<std::string, PackagePtr, Handler>;
//   Registry::GetInstance().Register("Cancel", new CancelHandler, false);
//   std::unique_ptr<Handler> handler(Registry::GetInstance().Create("Cancel", package));
#ifndef SHARED_REQUEST_PROTOTYPE_CREATOR_H_
#define SHARED_REQUEST_PROTOTYPE_CREATOR_H_

#include <map>
#include <memory>
#include <mutex>
#include <utility>

// `Product` has a virtual `Create(const Argument&)` that returns a new Product.
template <class Key, class Argument, class Product>
class TPrototypeCreator {
 public:
  TPrototypeCreator() = default;
  TPrototypeCreator(const TPrototypeCreator&) = delete;
  TPrototypeCreator& operator=(const TPrototypeCreator&) = delete;

  static TPrototypeCreator& GetInstance() {
    static TPrototypeCreator instance;
    return instance;
  }

  // Takes the prototype. A name already taken keeps its prototype (the offered one is deleted
  // and the result is false) unless `replace` is set.
  bool Register(const Key& name, Product* prototype, bool replace) {
    std::unique_ptr<Product> owned(prototype);
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = prototypes_.find(name);
    if (found != prototypes_.end()) {
      if (!replace)
        return false;
      prototypes_.erase(found);
    }
    prototypes_.emplace(name, std::move(owned));
    return true;
  }

  // Drops the name's prototype; false when the name is not registered.
  bool Remove(const Key& name) {
    std::lock_guard<std::mutex> guard(mutex_);
    return prototypes_.erase(name) != 0;
  }

  // A new object of the class registered under the name (the caller owns it), or null.
  Product* Create(const Key& name, const Argument& argument) const {
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = prototypes_.find(name);
    if (found == prototypes_.end())
      return nullptr;
    return found->second->Create(argument);
  }

 private:
  mutable std::mutex mutex_;
  std::map<Key, std::unique_ptr<Product>> prototypes_;
};

#endif  // SHARED_REQUEST_PROTOTYPE_CREATOR_H_
