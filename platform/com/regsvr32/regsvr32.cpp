// regsvr32: registers (or with /u unregisters) a server library by calling its
// DllRegisterServer (DllUnregisterServer). /s suppresses the messages. Exit codes: 0 done, 1 bad
// arguments, 3 the library did not load, 4 it lacks the entry point, 5 the entry point failed.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/com/runtime.h"
#include "platform/win/error.h"
#include "platform/win/library.h"

namespace {

bool IsSwitch(std::string_view argument, char letter) {
  return argument.size() == 2 && (argument[0] == '/' || argument[0] == '-') &&
         (argument[1] == letter || argument[1] == letter - 'a' + 'A');
}

}  // namespace

int main(int argc, char** argv) {
  bool silent = false;
  bool unregister = false;
  std::string library;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (IsSwitch(argument, 's')) {
      silent = true;
    } else if (IsSwitch(argument, 'u')) {
      unregister = true;
    } else if (library.empty() && !argument.empty() && argument[0] != '/') {
      library = argument;
    } else {
      std::fprintf(stderr, "regsvr32: unrecognized argument \"%s\"\n", argv[i]);
      return 1;
    }
  }
  if (library.empty()) {
    std::fprintf(stderr, "usage: regsvr32 [/u] [/s] library\n");
    return 1;
  }
  const char* entry_name = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  win::CoInitialize(nullptr);
  win::HMODULE module = win::LoadLibrary(library.c_str());
  if (!module) {
    if (!silent)
      std::fprintf(stderr, "The module \"%s\" failed to load (error %u).\n", library.c_str(),
                   static_cast<unsigned>(win::GetLastError()));
    return 3;
  }
  auto entry =
      reinterpret_cast<win::DllRegisterServerFunction>(win::GetProcAddress(module, entry_name));
  if (!entry) {
    if (!silent)
      std::fprintf(stderr, "The entry-point %s was not found in \"%s\".\n", entry_name,
                   library.c_str());
    return 4;
  }
  win::HRESULT hr = entry();
  if (win::FAILED(hr)) {
    if (!silent)
      std::fprintf(stderr, "%s in \"%s\" failed with error 0x%08X.\n", entry_name, library.c_str(),
                   static_cast<unsigned>(hr));
    return 5;
  }
  if (!silent)
    std::printf("%s in \"%s\" succeeded.\n", entry_name, library.c_str());
  return 0;
}
