/*
 * Keeps an ordered list of domain names and tries them on a profile one after another, the first
 * that resolves winning.
 */
#include "engine/accounts/domain_search_order_list.h"

#include <algorithm>

#include "engine/accounts/account_profile.h"
#include "shared/errors/string_utility.h"
#include "shared/logs/log.h"
#include "shared/paths/account_path.h"

void DomainSearchOrderList::Build(const AccountPath& computer, const AccountPath& user) {
  const AccountPath this_computer = AccountPath::CurrentComputer();
  AddDomain(this_computer.GetDomainName());
  AddDomain(computer.GetDomainName());
  AddDomain(AccountPath::CurrentUser().GetDomainName());
  AddDomain(user.GetDomainName());
  // Added last, so a domain account is preferred to a local account of the same user name.
  AddDomain(this_computer.GetAccountName());
}

void DomainSearchOrderList::AddDomain(const std::string& domain) {
  // Folding case first makes "Corp" and "CORP" one entry, kept at its earlier place.
  const std::string upper = StringUtility::ToUpper(domain);
  if (!upper.empty() && std::find(domains_.begin(), domains_.end(), upper) == domains_.end())
    domains_.push_back(upper);
}

bool DomainSearchOrderList::TryDomains(AccountProfile& profile) const {
  // Stops at the first success, leaving that domain on the profile; an empty list gives false.
  return std::any_of(domains_.begin(), domains_.end(),
                     [&](const std::string& domain) { return TryDomain(profile, domain); });
}

bool DomainSearchOrderList::TryDomain(AccountProfile& profile, const std::string& domain) const {
  const std::string previous = profile.GetDomain();
  profile.SetDomain(domain);
  if (profile.Resolve())
    return true;
  // Undoes the trial, so a failed name does not linger on the profile.
  profile.SetDomain(previous);
  return false;
}

void DomainSearchOrderList::Dump(Log* log) const {
  if (!log || log->GetLevel() <= 0)
    return;
  log->Write("Domain search order:", 1);
  for (const std::string& domain : domains_)
    log->Write("\t" + domain, 1);
}
