// The identifiers the servers use by role, each made once per process on first use, and the
// user and owner of the calling thread's token.
#ifndef SERVERS_SECURITY_LIB_WELL_KNOWN_IDENTIFIERS_H_
#define SERVERS_SECURITY_LIB_WELL_KNOWN_IDENTIFIERS_H_

#include "servers/security_lib/security_identifier.h"

// This machine's account domain with RID 500 and 501.
const SecurityIdentifier& AdministratorAccountSid();
const SecurityIdentifier& GuestAccountSid();
const SecurityIdentifier& AdministratorsGroupSid();  // S-1-5-32-544
const SecurityIdentifier& LocalSystemSid();          // S-1-5-18
const SecurityIdentifier& InteractiveSid();          // S-1-5-4
const SecurityIdentifier& EveryoneSid();             // S-1-1-0, the universal group

// Of the thread's token, else the process's; invalid when the token cannot be read.
SecurityIdentifier TokenUserSid();
SecurityIdentifier TokenOwnerSid();

#endif  // SERVERS_SECURITY_LIB_WELL_KNOWN_IDENTIFIERS_H_
