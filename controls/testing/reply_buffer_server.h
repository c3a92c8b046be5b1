// Registers the real XML reply buffer server of the build on the current machine, for the tests
// of controls that fill themselves through it.
#ifndef CONTROLS_TESTING_REPLY_BUFFER_SERVER_H_
#define CONTROLS_TESTING_REPLY_BUFFER_SERVER_H_

// Whether the server's own DllRegisterServer succeeded.
bool RegisterReplyBufferServer();

#endif  // CONTROLS_TESTING_REPLY_BUFFER_SERVER_H_
