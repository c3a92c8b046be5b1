// The thread that watches the sockets given to WSAAsyncSelect and posts their notifications to
// the chosen windows, in the order the events happen.
#ifndef PLATFORM_NET_ASYNC_NOTIFIER_H_
#define PLATFORM_NET_ASYNC_NOTIFIER_H_

namespace win::net {

// Makes the watching thread look at the sockets again: call it after arming, disarming or
// closing a socket that notifies.
void WakeNotifier();

}  // namespace win::net

#endif  // PLATFORM_NET_ASYNC_NOTIFIER_H_
