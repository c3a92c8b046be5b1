// Creating and deleting user accounts on this machine or a domain's controller. Failures are told
// through the thread's last error.
#ifndef SERVERS_SECURITY_LIB_USER_ACCOUNTS_H_
#define SERVERS_SECURITY_LIB_USER_ACCOUNTS_H_

#include <string>

#include "servers/security_lib/security_identifier.h"

// A normal user account; the password goes to the system only. The new account's identifier
// once it resolves (it is looked up to 20 times, a second apart), or an invalid one.
SecurityIdentifier CreateUserAccount(const std::string& user,
                                     const std::string& server,
                                     const std::string& domain,
                                     const std::string& password,
                                     const std::string& comment,
                                     bool require_password_change);
bool DeleteUserAccount(const std::string& user,
                       const std::string& server,
                       const std::string& domain);
// Every cached identifier that was resolvable is read again on next use.
void RefreshSidCache();

#endif  // SERVERS_SECURITY_LIB_USER_ACCOUNTS_H_
