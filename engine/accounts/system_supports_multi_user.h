// Whether this machine can take part in a migration of several user accounts.
#ifndef ENGINE_ACCOUNTS_SYSTEM_SUPPORTS_MULTI_USER_H_
#define ENGINE_ACCOUNTS_SYSTEM_SUPPORTS_MULTI_USER_H_

class ExecutorThread;

// The account-profile server reports a multi-user system and, with `stricter`, the logged-on
// user is an administrator or the system account. False when the server cannot be made.
bool SystemSupportsMultiUser(bool stricter);
// The same, and when `connected`, the other machine says yes too. It is asked once per
// connection key: the process keeps the answer for the last key asked.
bool SystemSupportsMultiUser(bool connected, const void* connection_key, bool stricter);
// For an executor: connected when it is a destination with a peer; its connection is the key.
bool SystemSupportsMultiUser(const ExecutorThread& executor, bool stricter);

#endif  // ENGINE_ACCOUNTS_SYSTEM_SUPPORTS_MULTI_USER_H_
