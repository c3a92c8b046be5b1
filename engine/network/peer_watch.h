// Watches the TCP connections of the process from a thread of its own and ends each one that
// should end: whose run was cancelled, or whose peer owes a reply for longer than the option
// "Peer reply timeout (ms)". The connection is ended as if the peer had gone, so that every
// wait for that peer ends the way a lost peer ends it.
#ifndef ENGINE_NETWORK_PEER_WATCH_H_
#define ENGINE_NETWORK_PEER_WATCH_H_

class Connection;

// A connection is watched from its construction to its destruction; the watching thread runs
// while any is watched.
void WatchConnection(Connection* connection);
void UnwatchConnection(Connection* connection);

#endif  // ENGINE_NETWORK_PEER_WATCH_H_
