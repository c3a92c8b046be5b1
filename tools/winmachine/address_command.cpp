// winmachine address DIR [ADDRESS]: shows the machine's network address, or gives it another
// loopback address that no other machine of this host holds.
#include <cstdio>
#include <string>

#include "platform/machine/machine_address.h"
#include "platform/machine/machine_registry.h"
#include "platform/machine/machine_root.h"
#include "tools/winmachine/commands.h"

namespace winmachine {

int RunAddress(const Arguments& args) {
  if (args.empty() || args.size() > 2)
    throw UsageError("expected the machine folder and, to change it, the new address");
  UseMachine(args[0]);
  machine::Registry& registry = machine::Registry::Current();
  if (args.size() == 2) {
    try {
      machine::SetMachineAddress(registry, args[1]);
    } catch (const machine::MachineError& e) {
      throw UsageError(e.what());
    }
  }
  auto address = machine::ReadMachineAddress(registry);
  std::printf("%s\n", address ? address->c_str() : machine::kDefaultMachineAddress);
  return 0;
}

}  // namespace winmachine
