/*
 * Keeps the callbacks of a connection in two maps, advertisers by block type and subscribers by
 * id, and picks the receiver of a block from them. Lookups go through FindEntry, so Find and
 * IsPersistent agree on which entry an address means. Callbacks are held as plain pointers and not
 * owned, so they must be removed before they are destroyed.
 */
#include "engine/network/callback_table.h"

#include <set>

#include "engine/network/administrative_command_block.h"
#include "engine/network/callback_address.h"
#include "engine/network/network_log.h"
#include "shared/process/process_interfaces.h"

bool CallbackTable::Add(const CallbackAddress& address,
                        ICommandBlockCallBack* callback,
                        bool advertiser,
                        bool persistent) {
  AutoExclusiveAccess guard(lock_);
  auto& entries = advertiser ? advertisers_ : subscribers_;
  entries[advertiser ? address.GetBlockType() : address.GetSubscriberId()] = {callback, persistent};
  return true;
}

// Takes no lock itself: the caller must hold it for as long as it uses the returned pointer into
// the map.
const CallbackTable::Entry* CallbackTable::FindEntry(const CallbackAddress& address) const {
  // The id wins over the type: for address (5, 7), subscriber 7 is taken if present, whatever type
  // it registered with, and otherwise the advertiser of type 5.
  if (auto found = subscribers_.find(address.GetSubscriberId()); found != subscribers_.end())
    return &found->second;
  if (auto found = advertisers_.find(address.GetBlockType()); found != advertisers_.end())
    return &found->second;
  return nullptr;
}

ICommandBlockCallBack* CallbackTable::Find(const CallbackAddress& address) const {
  AutoExclusiveAccess guard(lock_);
  const Entry* entry = FindEntry(address);
  return entry ? entry->callback : nullptr;
}

bool CallbackTable::IsPersistent(const CallbackAddress& address) const {
  AutoExclusiveAccess guard(lock_);
  const Entry* entry = FindEntry(address);
  return entry ? entry->persistent : true;
}

void CallbackTable::Remove(const CallbackAddress& address) {
  AutoExclusiveAccess guard(lock_);
  if (subscribers_.erase(address.GetSubscriberId()))
    NetworkLog(3, "\tremoving subscriber = (%d, %d)", address.GetBlockType(),
               address.GetSubscriberId());
  if (advertisers_.erase(address.GetBlockType()))
    NetworkLog(3, "\tremoving advertiser = (%d, %d)", address.GetBlockType(), 0);
}

void CallbackTable::RemoveCallback(ICommandBlockCallBack* callback) {
  AutoExclusiveAccess guard(lock_);
  for (auto* entries : {&advertisers_, &subscribers_}) {
    std::erase_if(*entries,
                  [callback](const auto& item) { return item.second.callback == callback; });
  }
}

bool CallbackTable::HasOneShotSubscriber() const {
  AutoExclusiveAccess guard(lock_);
  for (const auto& [id, entry] : subscribers_) {
    if (!entry.persistent)
      return true;
  }
  return false;
}

void CallbackTable::NotifyAll() {
  AutoExclusiveAccess guard(lock_);
  // Gathered before anyone is called, because a callback may cancel its registration and erasing
  // from a map being walked would invalidate the iterator. The set also merges a callback
  // registered several times into one call.
  std::set<ICommandBlockCallBack*> callbacks;
  for (const auto* entries : {&advertisers_, &subscribers_}) {
    for (const auto& [key, entry] : *entries)
      callbacks.insert(entry.callback);
  }
  for (ICommandBlockCallBack* callback : callbacks) {
    // A fresh block for each callback, so changes one makes to it do not reach the next. It lives
    // on the stack and is gone once the call returns.
    AdministrativeCommandBlock closed(AdministrativeCommandBlock::kConnectionClosed, 0);
    callback->OnReceiveCommandBlock(&closed, nullptr);
  }
}
