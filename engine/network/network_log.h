// The network log: where every line of the network layer goes. The engine's log manager installs
// its network log here; with none installed nothing is written.
#ifndef ENGINE_NETWORK_NETWORK_LOG_H_
#define ENGINE_NETWORK_NETWORK_LOG_H_

#include <cstddef>
#include <string>

class Log;

void SetNetworkLog(Log* log);
Log* GetNetworkLog();

// True when there is a network log and it is active.
bool IsNetworkLogActive();
// The network log's level (0 to 3); -1 without an active log.
int GetNetworkLogLevel();
// Writes a printf-style line at `level` when the log is active.
void NetworkLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void NetworkLogHex(const void* bytes, std::size_t length, int level);

#endif  // ENGINE_NETWORK_NETWORK_LOG_H_
