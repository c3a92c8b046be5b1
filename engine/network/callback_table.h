// Who receives the blocks of a connection: the advertiser of each block type, and each
// subscriber by its id. Every operation holds the table's lock, which is re-entrant, so a
// callback told "connection closed" may cancel its own registration.
#ifndef ENGINE_NETWORK_CALLBACK_TABLE_H_
#define ENGINE_NETWORK_CALLBACK_TABLE_H_

#include <cstdint>
#include <map>

#include "shared/memory/exclusive_access.h"

class CallbackAddress;
class ICommandBlockCallBack;

class CallbackTable {
 public:
  // An advertiser is kept under the address's block type, a subscriber under its id; an entry
  // already there is replaced.
  bool Add(const CallbackAddress& address,
           ICommandBlockCallBack* callback,
           bool advertiser,
           bool persistent);
  // The subscriber with the address's id, else the advertiser of its type, else null.
  ICommandBlockCallBack* Find(const CallbackAddress& address) const;
  // The persistent flag of what Find would return; true when nothing.
  bool IsPersistent(const CallbackAddress& address) const;
  // Removes the subscriber with the address's id and then the advertiser of its type.
  void Remove(const CallbackAddress& address);
  // Removes every entry of the callback.
  void RemoveCallback(ICommandBlockCallBack* callback);
  // True while a one-shot subscriber waits for its reply.
  bool HasOneShotSubscriber() const;
  // Tells every registered callback, once each, that the connection closed. The entries stay.
  void NotifyAll();
  // Holds the table's lock for the length of a scope.
  ExclusiveAccess& lock() const { return lock_; }

 private:
  struct Entry {
    ICommandBlockCallBack* callback;
    bool persistent;
  };
  const Entry* FindEntry(const CallbackAddress& address) const;

  std::map<std::int32_t, Entry> advertisers_;
  std::map<std::int32_t, Entry> subscribers_;
  mutable VirtualExclusiveAccess<CriticalSection> lock_;
};

#endif  // ENGINE_NETWORK_CALLBACK_TABLE_H_
