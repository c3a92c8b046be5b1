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

#endif  // ENGINE_NETWORK_NETWORK_GLOBALS_H_
