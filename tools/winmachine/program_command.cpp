// winmachine program DIR [WINDOWS-PATH HOST-EXECUTABLE]: lists the machine's program table, or
// makes CreateProcess of WINDOWS-PATH run HOST-EXECUTABLE on this machine.
#include <cstdio>
#include <filesystem>

#include "platform/win/process.h"
#include "tools/winmachine/commands.h"

namespace winmachine {

int RunProgram(const Arguments& args) {
  if (args.size() != 1 && args.size() != 3)
    throw UsageError("expected the machine folder, then a Windows path and a host executable");
  UseMachine(args[0]);
  if (args.size() == 3) {
    std::error_code ec;
    auto host = std::filesystem::absolute(args[2], ec);
    if (ec || !std::filesystem::is_regular_file(host, ec))
      throw UsageError("no such host executable: " + args[2]);
    if (!win::IsHostExecutable(host.string()))
      throw UsageError(args[2] +
                       " cannot run on the host (it needs its run bit and must be an executable "
                       "binary or a #! script)");
    if (!win::SetProgramMapping(ToAnsi(args[1]), host.string())) {
      std::fprintf(stderr, "winmachine program: cannot write the program table\n");
      return 1;
    }
  }
  for (const auto& [windows, host] : win::ProgramMappings())
    std::printf("%s -> %s\n", ToUtf8(windows).c_str(), host.c_str());
  return 0;
}

}  // namespace winmachine
