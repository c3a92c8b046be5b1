// Observers of named values of an owner, and the owner's list of them. Observers are called in
// the order they registered; the list may be changed and notified from several threads.
#ifndef ENGINE_REQUEST_OBSERVER_MGR_H_
#define ENGINE_REQUEST_OBSERVER_MGR_H_

#include <algorithm>
#include <utility>
#include <vector>

#include "shared/memory/exclusive_access.h"

template <class Owner, class Name, class Info>
class Observer {
 public:
  virtual ~Observer() = default;

  virtual void OnChanged(Owner& owner, const Name& name, const Info& info) = 0;
  virtual void OnOwnerDestroyed(Owner& owner) = 0;
};

template <class Owner, class Name, class Info>
class ObserverMgr {
 public:
  using ObserverType = Observer<Owner, Name, Info>;

  explicit ObserverMgr(Owner& owner) : owner_(owner) {}
  ObserverMgr(const ObserverMgr&) = delete;
  ObserverMgr& operator=(const ObserverMgr&) = delete;

  // Tells every registered observer that the owner is going away.
  virtual ~ObserverMgr() {
    AutoExclusiveAccess guard(lock_);
    for (const auto& [name, observer] : observers_)
      observer->OnOwnerDestroyed(owner_);
  }

  virtual void Register(const Name& name, ObserverType* observer) {
    AutoExclusiveAccess guard(lock_);
    observers_.emplace_back(name, observer);
  }

  // Removes the first registration of `observer` under `name` (names compare with case).
  virtual void Unregister(const Name& name, ObserverType* observer) {
    AutoExclusiveAccess guard(lock_);
    const auto found = std::find(observers_.begin(), observers_.end(), Entry(name, observer));
    if (found != observers_.end())
      observers_.erase(found);
  }

  // Calls every observer registered under `name`. The lock is recursive, so an observer may read
  // the owner and register or unregister from inside the call; the walk is over a copy.
  virtual void Notify(const Name& name, const Info& info) {
    AutoExclusiveAccess guard(lock_);
    const std::vector<Entry> observers = observers_;
    for (const auto& [entry_name, observer] : observers) {
      if (entry_name == name && IsRegistered(entry_name, observer))
        observer->OnChanged(owner_, name, info);
    }
  }

 private:
  using Entry = std::pair<Name, ObserverType*>;

  bool IsRegistered(const Name& name, ObserverType* observer) const {
    return std::find(observers_.begin(), observers_.end(), Entry(name, observer)) !=
           observers_.end();
  }

  Owner& owner_;
  VirtualExclusiveAccess<CriticalSection> lock_;
  std::vector<Entry> observers_;
};

#endif  // ENGINE_REQUEST_OBSERVER_MGR_H_
