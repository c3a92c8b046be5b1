// A security identifier: a reference to the cache entry of one SID (or none: invalid). Copies
// share the entry, and two identifiers are equal when their SIDs are. Names, kinds, groups and
// members are looked up on first use, once per process, and read again after Refresh. No
// operation throws: what cannot be read or found gives an invalid identifier, kind 4 or an
// empty list.
#ifndef SERVERS_SECURITY_LIB_SECURITY_IDENTIFIER_H_
#define SERVERS_SECURITY_LIB_SECURITY_IDENTIFIER_H_

#include <string>
#include <vector>

#include "platform/win/types.h"
#include "servers/security_lib/sid_cache.h"

class SecurityIdentifier {
 public:
  SecurityIdentifier() = default;
  explicit SecurityIdentifier(SidCacheEntry* entry) : entry_(entry) {}
  // From SID bytes (null: invalid).
  explicit SecurityIdentifier(const void* sid);
  // From a text form ("S-1-5-32-544"); see Parse.
  explicit SecurityIdentifier(const std::string& text);
  SecurityIdentifier(const SecurityIdentifier&) = default;
  SecurityIdentifier& operator=(const SecurityIdentifier&) = default;
  virtual ~SecurityIdentifier() = default;

  virtual bool operator==(const SecurityIdentifier& other) const;
  virtual bool operator!=(const SecurityIdentifier& other) const;
  virtual bool IsValid() const;
  virtual const win::BYTE* GetSid() const;
  // True for a universal group, the group itself, a member found among the group's members
  // (`through_members`) or, for an account, the group among the account's own groups.
  virtual bool IsMemberOf(const SecurityIdentifier& group, bool through_members) const;
  // The index-th group or member (read first); invalid past the end.
  virtual SecurityIdentifier GetGroup(int index) const;
  virtual SecurityIdentifier GetMember(int index) const;
  virtual void SetDomain(const std::string& domain);
  virtual std::string GetDomain() const;
  virtual void SetName(const std::string& name);
  virtual std::string GetName() const;
  virtual win::DWORD GetLength() const;
  virtual void SetKindRaw(AccountKind kind);
  virtual AccountKind GetKind() const;
  virtual void SetSid(const void* sid);
  // Names, groups and members are read again on next use.
  virtual void Refresh();
  virtual void ClearNames();
  virtual void ClearGroups();
  virtual void ClearMembers();
  // "domain\name" takes its domain from the name. True when the identifier names the account.
  virtual bool LookupByName(const std::string& name, const std::string& domain);
  // This machine's account domain with one more sub-authority.
  virtual bool SetAccountDomainRid(win::DWORD rid);
  // Up to 8 sub-authorities, ended early by -1.
  virtual bool SetFromAuthority(const win::BYTE (&authority)[6],
                                const std::vector<long long>& subs);
  virtual void LoadAll(bool force);
  virtual void LookupNames(bool force);
  virtual void LoadGroups(bool force);
  virtual void LoadMembers(bool force);
  // The arrays: count 0 not read, -1 read and empty.
  virtual void SetGroups(std::vector<SidCacheEntry*> groups, int count);
  virtual const std::vector<SidCacheEntry*>& GetGroups(int* count);
  virtual void SetMembers(std::vector<SidCacheEntry*> members, int count);
  virtual const std::vector<SidCacheEntry*>& GetMembers(int* count);
  virtual void SetEntry(SidCacheEntry* entry);
  virtual SidCacheEntry* GetEntry() const;
  // Kind from a SID_NAME_USE: group, alias and well-known group are groups, deleted accounts
  // unresolvable, the rest accounts; a universal group stays one.
  virtual void SetKind(int use);

  // "S-1-5-32-544" (revision, authority, sub-authorities); the lower-case form parses too. At
  // most 15 sub-authorities; more, or any malformed part, gives an invalid identifier.
  static SecurityIdentifier Parse(const std::string& text);
  std::string ToString() const;
  bool IsResolvable() const;
  // An account of this computer (by its domain, or by the SID's prefix when it is unresolvable).
  bool IsLocal() const;
  // Of NT AUTHORITY or BUILTIN.
  bool IsBuiltIn() const;

 private:
  SidCacheEntry* entry_ = nullptr;
};

#endif  // SERVERS_SECURITY_LIB_SECURITY_IDENTIFIER_H_
