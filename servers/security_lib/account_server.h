// Which machine answers the account calls: this computer, or the controller of a domain.
#ifndef SERVERS_SECURITY_LIB_ACCOUNT_SERVER_H_
#define SERVERS_SECURITY_LIB_ACCOUNT_SERVER_H_

#include <string>

// This computer's name, read once per process; empty when it cannot be read.
const std::string& ComputerName();
// True for an empty name or this computer's, ignoring case.
bool IsThisComputer(const std::string& name);
// "domain\name", or the name alone when the domain is empty.
std::string JoinAccountName(const std::string& domain, const std::string& name);
// The controller of `domain` (of the joined domain when empty), or empty with the thread's last
// error set to the call's result.
std::string GetDomainController(const std::string& domain);
// Fills an empty `server`: nothing for no domain (this machine), this computer's name for its
// own domain, else the domain's controller (false when there is none). A server given without
// a leading "\" gets "\\" in front.
bool ResolveAccountServer(std::string& server, const std::string& domain);

#endif  // SERVERS_SECURITY_LIB_ACCOUNT_SERVER_H_
