// The network log: where every line of the network layer goes, the log manager's network log.
// While there is no log manager nothing is written.
#ifndef ENGINE_NETWORK_NETWORK_LOG_H_
#define ENGINE_NETWORK_NETWORK_LOG_H_

#include <cstddef>
#include <string>

class Log;

// The log manager's network log; null while there is no log manager.
Log* GetNetworkLog();

// True when there is a network log and it is active.
bool IsNetworkLogActive();
// The network log's level (0 to 3); -1 without an active log.
int GetNetworkLogLevel();
// Writes a printf-style line at `level` when the log is active.
void NetworkLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// As NetworkLog, but only while the log's level is 3 (the most detailed).
void NetworkTrace(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void NetworkLogHex(const void* bytes, std::size_t length, int level);

#endif  // ENGINE_NETWORK_NETWORK_LOG_H_
