// winmachine: makes and inspects the emulated Windows machines (machine roots).
#include <cstdio>
#include <exception>

#include "platform/machine/machine_root.h"
#include "tools/winmachine/commands.h"

namespace {

struct Subcommand {
  const char* name;
  int (*run)(const winmachine::Arguments&);
  const char* usage;
};

constexpr Subcommand kSubcommands[] = {
    {"create", winmachine::RunCreate,
     "create DIR --os {95,98,me,nt4,2000,xp} [--computer NAME] [--user NAME] "
     "[--organization TEXT]"},
    {"reg", winmachine::RunReg,
     "reg DIR query|add|delete|export|import ...   (as reg.exe: /v /ve /va /t /d /s /f)"},
    {"ls", winmachine::RunLs, "ls DIR WINDOWS-PATH"},
    {"drive", winmachine::RunDrive,
     "drive DIR LETTER: [--type fixed|removable|cdrom|network|ramdisk] [--label TEXT] "
     "[--serial HEX] [--fs NAME] [--free-limit BYTES|none] [--target FOLDER]"},
    {"program", winmachine::RunProgram, "program DIR [WINDOWS-PATH HOST-EXECUTABLE]"},
    {"address", winmachine::RunAddress,
     "address DIR [127.X.Y.Z]   (the machine's network address; with one, changes it)"},
    {"boot", winmachine::RunBoot, "boot DIR   (pending renames, then RunOnce and Run entries)"},
    {"run", winmachine::RunRun,
     "run DIR COMMAND-LINE [--timeout SECONDS]   (starts a program of the machine and waits for "
     "it; its exit code)"},
    {"user", winmachine::RunUser,
     "user DIR add [DOMAIN\\]NAME [--comment TEXT] [--full-name TEXT] [--admin] | "
     "delete [DOMAIN\\]NAME | list [--domain]"},
    {"group", winmachine::RunGroup,
     "group DIR add [DOMAIN\\]GROUP [MEMBER...] | delete [DOMAIN\\]GROUP [MEMBER...] | "
     "list [[DOMAIN\\]GROUP]"},
    {"join", winmachine::RunJoin, "join DIR DOMAIN --dc NAME"},
};

int Usage() {
  std::fprintf(stderr, "usage:\n");
  for (const auto& subcommand : kSubcommands)
    std::fprintf(stderr, "  winmachine %s\n", subcommand.usage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2)
    return Usage();
  std::string name = argv[1];
  for (const auto& subcommand : kSubcommands) {
    if (name != subcommand.name)
      continue;
    try {
      return subcommand.run(winmachine::Arguments(argv + 2, argv + argc));
    } catch (const winmachine::UsageError& e) {
      std::fprintf(stderr, "winmachine %s: %s\n", subcommand.name, e.what());
      return 2;
    } catch (const machine::MachineError& e) {
      std::fprintf(stderr, "winmachine %s: %s\n", subcommand.name, e.what());
      return 2;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "winmachine %s: %s\n", subcommand.name, e.what());
      return 1;
    }
  }
  std::fprintf(stderr, "winmachine: unknown command \"%s\"\n", name.c_str());
  return Usage();
}
