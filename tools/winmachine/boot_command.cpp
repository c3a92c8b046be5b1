// winmachine boot DIR: boots the machine as Windows would after a restart: the renames put off
// until the boot, then the RunOnce and Run entries, and prints what it did.
#include <cstdio>

#include "platform/win/shutdown.h"
#include "tools/winmachine/commands.h"

namespace winmachine {

int RunBoot(const Arguments& args) {
  if (args.size() != 1)
    throw UsageError("expected the machine folder");
  UseMachine(args[0]);
  win::BootReport report = win::BootMachine();
  std::printf("renames and deletions carried out: %lu\n",
              static_cast<unsigned long>(report.renames));
  for (const auto& entry : report.entries) {
    std::printf("%s: %s: %s", entry.key.c_str(), ToUtf8(entry.name).c_str(),
                ToUtf8(entry.command).c_str());
    if (entry.error != 0)
      std::printf(" (not started, error %lu)", static_cast<unsigned long>(entry.error));
    std::printf("\n");
  }
  return 0;
}

}  // namespace winmachine
