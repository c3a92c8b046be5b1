// What the whole network layer shares: the network version every peer compares, and the
// start-up of sockets on each thread that uses them.
#ifndef ENGINE_NETWORK_NETWORK_GLOBALS_H_
#define ENGINE_NETWORK_NETWORK_GLOBALS_H_

#include <cstdint>

inline constexpr std::int32_t kNetworkVersionBase = 12294;

// Keeps the option's value (as 16 bits) and drops the cached version.
void SetNetworkVersion(std::int32_t value);
// The kept value plus 12294, computed once and cached.
std::int32_t GetNetworkVersion();
// Starts Windows Sockets 1.1 for the calling thread; false when they cannot be started.
bool InitializeSockets();

// Gets and dispatches one message of the calling thread, through its thread object when it has one.
void DispatchOneMessage();
// Dispatches the messages waiting for the calling thread (not WM_QUIT, which stays queued), so
// that a thread waiting inside a socket notification keeps its sockets serviced.
void DispatchWaitingMessages();

// The side of the migration the current executor is on, as the handshake checks it. The executor
// layer installs where it is read; until then there is no executor.
enum class ExecutorRole {
  kNone,
  kSource,
  kDestination,
};
using ExecutorRoleSource = ExecutorRole (*)();
void SetExecutorRoleSource(ExecutorRoleSource source);
ExecutorRole GetExecutorRole();

#endif  // ENGINE_NETWORK_NETWORK_GLOBALS_H_
