// The domains an account name is tried in when the destination must find or create the account
// of a profile whose source named none it can use: upper case, no repeats, no empty names.
#ifndef ENGINE_ACCOUNTS_DOMAIN_SEARCH_ORDER_LIST_H_
#define ENGINE_ACCOUNTS_DOMAIN_SEARCH_ORDER_LIST_H_

#include <string>
#include <vector>

#include "shared/memory/reference_counter.h"

class AccountPath;
class AccountProfile;
class Log;

class DomainSearchOrderList : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
 public:
  DomainSearchOrderList() = default;
  DomainSearchOrderList(const DomainSearchOrderList&) = delete;
  DomainSearchOrderList& operator=(const DomainSearchOrderList&) = delete;
  ~DomainSearchOrderList() override = default;

  // The domain of this machine's computer account, `computer`'s domain, the domain of the user
  // logged on here, `user`'s domain, then this machine's own name (its local accounts).
  void Build(const AccountPath& computer, const AccountPath& user);
  // Upper-cased; an empty name or one already held is not added.
  void AddDomain(const std::string& domain);
  // Sets each domain on the profile in turn until it resolves; the profile keeps its domain when
  // none does.
  bool TryDomains(AccountProfile& profile) const;
  // "Domain search order:" and each name after a tab, at level 1.
  void Dump(Log* log) const;

  const std::vector<std::string>& GetDomains() const { return domains_; }

 private:
  bool TryDomain(AccountProfile& profile, const std::string& domain) const;

  std::vector<std::string> domains_;
};

using DomainSearchOrderListPtr = ShareableReferenceCounterPtr<DomainSearchOrderList>;

#endif  // ENGINE_ACCOUNTS_DOMAIN_SEARCH_ORDER_LIST_H_
