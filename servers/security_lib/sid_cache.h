// One entry per distinct security identifier, for the life of the process: what is known of the
// account behind it (name, domain, kind), filled lazily, and its groups and members once read,
// all read again once the process is pointed at another machine.
#ifndef SERVERS_SECURITY_LIB_SID_CACHE_H_
#define SERVERS_SECURITY_LIB_SID_CACHE_H_

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/types.h"
#include "shared/memory/exclusive_access.h"

enum class AccountKind {
  kNotLookedUp = 0,
  kAccount = 1,
  kGroup = 2,
  kUniversalGroup = 3,  // every identifier is its member (Everyone)
  kUnresolvable = 4,
};

struct SidCacheEntry {
  SidCacheEntry* next = nullptr;
  // A count of 0: not read yet; -1: read, and empty (or the read failed).
  std::vector<SidCacheEntry*> groups;
  int group_count = 0;
  std::vector<SidCacheEntry*> members;
  int member_count = 0;
  std::vector<win::BYTE> sid;
  AccountKind kind = AccountKind::kNotLookedUp;
  std::string name;
  std::string domain;
};

// The list of entries, newest first, behind one critical section; entries are freed only with
// the cache, at process exit.
class SidCache {
 public:
  // The process's cache, with what was read on another machine than the current one forgotten.
  static SidCache& Instance();

  SidCache() = default;
  SidCache(const SidCache&) = delete;
  SidCache& operator=(const SidCache&) = delete;
  ~SidCache();

  // Held by every operation that reads or writes an entry.
  const ExclusiveAccess& Lock() const { return lock_; }

  // The entry of an equal SID, made when there is none; null for an invalid SID.
  SidCacheEntry* FindOrAdd(const void* sid);
  // The entry, not of kind 4, whose name and domain equal these exactly.
  SidCacheEntry* FindByName(const std::string& name, const std::string& domain);
  void ForEach(const std::function<void(SidCacheEntry&)>& visit);

 private:
  void FollowMachine();

  VirtualExclusiveAccess<CriticalSection> lock_;
  SidCacheEntry* head_ = nullptr;
  // The machine folder the entries were read on.
  std::filesystem::path root_;
};

#endif  // SERVERS_SECURITY_LIB_SID_CACHE_H_
