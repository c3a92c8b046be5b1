#include <cstdio>

#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "tools/winmachine/commands.h"

namespace winmachine {

int RunCreate(const Arguments& args) {
  if (args.empty() || args[0].rfind("--", 0) == 0)
    throw UsageError("expected the folder of the new machine");
  machine::MachineTraits traits;
  bool os_given = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (i + 1 >= args.size())
      throw UsageError("option " + option + " needs a value");
    const std::string& value = args[++i];
    if (option == "--os") {
      auto os = machine::ParseOsShortName(value);
      if (!os)
        throw UsageError("unknown OS \"" + value + "\" (95, 98, me, nt4, 2000 or xp)");
      traits.os = *os;
      os_given = true;
    } else if (option == "--computer") {
      traits.computer = ToAnsi(value);
    } else if (option == "--user") {
      traits.user = ToAnsi(value);
    } else if (option == "--organization") {
      traits.organization = ToAnsi(value);
    } else if (option == "--time-zone") {
      traits.time_zone = value;
    } else {
      throw UsageError("unknown option " + option);
    }
  }
  if (!os_given)
    throw UsageError("--os is required (95, 98, me, nt4, 2000 or xp)");
  try {
    machine::CreateMachine(args[0], traits);
  } catch (const machine::MachineError& e) {
    throw UsageError(e.what());
  }
  std::printf("Created %s: %s, computer %s, user %s\n", args[0].c_str(),
              std::string(machine::OsProductName(traits.os)).c_str(),
              ToUtf8(machine::ComputerNameAsKept(traits.computer)).c_str(),
              ToUtf8(traits.user).c_str());
  return 0;
}

}  // namespace winmachine
