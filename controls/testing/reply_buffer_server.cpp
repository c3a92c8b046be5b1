/*
 * Loads the reply buffer DLL into this process and calls its exported DllRegisterServer.
 */
#include "controls/testing/reply_buffer_server.h"

#include "platform/com/runtime.h"
#include "platform/win/library.h"

bool RegisterReplyBufferServer() {
  win::HMODULE server =
      win::LoadLibrary("Z:" VRNL_BINARY_DIR "/bin/Components/TalvoraXMLBufferImpl.dll");
  auto register_server = server ? reinterpret_cast<win::DllRegisterServerFunction>(
                                      win::GetProcAddress(server, "DllRegisterServer"))
                                : nullptr;
  // A failed load or a missing export leaves a null pointer and gives false.
  return register_server && register_server() == win::S_OK;
}
