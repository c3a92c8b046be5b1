// Whether this machine can take part in a migration of several user accounts.
#ifndef ENGINE_ACCOUNTS_SYSTEM_SUPPORTS_MULTI_USER_H_
#define ENGINE_ACCOUNTS_SYSTEM_SUPPORTS_MULTI_USER_H_

// The account-profile server reports a multi-user system and, with `stricter`, the logged-on
// user is an administrator or the system account. False when the server cannot be made.
bool SystemSupportsMultiUser(bool stricter);

#endif  // ENGINE_ACCOUNTS_SYSTEM_SUPPORTS_MULTI_USER_H_
