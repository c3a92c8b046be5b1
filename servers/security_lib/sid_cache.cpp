/*
 * Keeps the process's list of security identifiers and what is known of each account. A caller
 * goes through Instance, which first compares the current machine folder with the one last seen
 * and forgets stale account data, then finds or adds entries under the same lock. Entries are
 * reset in place, never removed, so pointers to them stay good until the cache is destroyed.
 */
#include "servers/security_lib/sid_cache.h"

#include <utility>

#include "platform/machine/machine_root.h"
#include "platform/win/sid.h"

SidCache& SidCache::Instance() {
  static SidCache cache;
  cache.FollowMachine();
  return cache;
}

void SidCache::FollowMachine() {
  std::filesystem::path root;
  try {
    root = machine::CurrentRoot();
  } catch (const machine::MachineError&) {
  }
  // Taken after the root is read; if that read throws, the empty path counts as a machine of its
  // own.
  AutoExclusiveAccess hold(lock_);
  if (root == root_)
    return;
  root_ = std::move(root);
  // The same identifier may name another account there, or none: the entries stay (identifiers
  // are told apart by their entry), what was read of them goes.
  for (SidCacheEntry* entry = head_; entry; entry = entry->next) {
    // Everyone is the same on any machine, so its name and kind survive; its group lists do not.
    if (entry->kind != AccountKind::kUniversalGroup) {
      entry->kind = AccountKind::kNotLookedUp;
      entry->name.clear();
      entry->domain.clear();
    }
    entry->groups.clear();
    entry->group_count = 0;
    entry->members.clear();
    entry->member_count = 0;
  }
}

SidCache::~SidCache() {
  while (head_)
    delete std::exchange(head_, head_->next);
}

SidCacheEntry* SidCache::FindOrAdd(const void* sid) {
  auto* bytes = const_cast<void*>(sid);
  if (!win::IsValidSid(bytes))
    return nullptr;
  AutoExclusiveAccess hold(lock_);
  for (SidCacheEntry* entry = head_; entry; entry = entry->next) {
    // Comparing and adding under one lock keeps two threads from making two entries for one SID.
    if (win::EqualSid(entry->sid.data(), bytes))
      return entry;
  }
  auto* entry = new SidCacheEntry;
  const auto* begin = static_cast<const win::BYTE*>(sid);
  entry->sid.assign(begin, begin + win::GetLengthSid(bytes));
  entry->next = head_;
  head_ = entry;
  return entry;
}

SidCacheEntry* SidCache::FindByName(const std::string& name, const std::string& domain) {
  AutoExclusiveAccess hold(lock_);
  for (SidCacheEntry* entry = head_; entry; entry = entry->next) {
    if (entry->kind != AccountKind::kUnresolvable && entry->name == name && entry->domain == domain)
      return entry;
  }
  return nullptr;
}

void SidCache::ForEach(const std::function<void(SidCacheEntry&)>& visit) {
  AutoExclusiveAccess hold(lock_);
  for (SidCacheEntry* entry = head_; entry; entry = entry->next)
    visit(*entry);
}
