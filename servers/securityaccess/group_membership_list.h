// The groups an account belongs to directly: its local groups on this machine and, for an account
// of another domain, its global groups on that domain's controller.
#ifndef SERVERS_SECURITYACCESS_GROUP_MEMBERSHIP_LIST_H_
#define SERVERS_SECURITYACCESS_GROUP_MEMBERSHIP_LIST_H_

#include <vector>

#include "servers/security_lib/security_identifier.h"
#include "servers/securityaccess/security_access_interfaces.h"

class GroupMembershipList {
 public:
  struct Entry {
    SecurityIdentifier group;
    SecurityAccountType type;
  };

  explicit GroupMembershipList(SecurityIdentifier account) : account_(std::move(account)) {}

  // Reads what is not read yet; a part that failed is tried again by the next call.
  void Read();
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  void ReadLocalGroups();
  void ReadDomainGroups();

  SecurityIdentifier account_;
  bool local_read_ = false;
  bool domain_read_ = false;
  std::vector<Entry> entries_;
};

#endif  // SERVERS_SECURITYACCESS_GROUP_MEMBERSHIP_LIST_H_
