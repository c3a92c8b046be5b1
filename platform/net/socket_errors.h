// The Winsock error numbers of host failures, and the calling thread's Winsock last error.
#ifndef PLATFORM_NET_SOCKET_ERRORS_H_
#define PLATFORM_NET_SOCKET_ERRORS_H_

namespace win::net {

// The WSAE* number of a host errno value.
int WsaErrorOf(int host_errno);
void SetSocketError(int wsa_error);
// Sets the WSAE* number of errno.
void SetSocketErrorFromErrno();
// Sets `wsa_error` and returns SOCKET_ERROR.
int Fail(int wsa_error);

}  // namespace win::net

#endif  // PLATFORM_NET_SOCKET_ERRORS_H_
