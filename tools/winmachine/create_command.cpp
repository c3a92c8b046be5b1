#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/win/process.h"
#include "platform/win/system_info.h"
#include "tools/winmachine/commands.h"

namespace winmachine {
namespace {

// The stand-in programs of Windows beside this program.
std::filesystem::path StandIn(const char* name) {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / name;
}

// The command interpreter of the machine's OS version ("command.com" in the Windows folder on
// 9x, "cmd.exe" in the system folder on NT), the DLL runner ("rundll32.exe", in the same
// folder) and on 9x the IP configuration program, run through the stand-ins.
void MapStandIns(const std::string& dir, machine::OsVersion os) {
  UseMachine(dir);
  char folder[260] = {};
  if (machine::IsNtFamily(os))
    win::GetSystemDirectory(folder, sizeof folder);
  else
    win::GetWindowsDirectory(folder, sizeof folder);
  const std::pair<const char*, const char*> programs[] = {
      {"standin_cmd", machine::IsNtFamily(os) ? "cmd.exe" : "command.com"},
      {"standin_rundll32", "rundll32.exe"}};
  std::error_code ec;
  for (const auto& [stand_in, program] : programs) {
    const auto host = StandIn(stand_in);
    if (std::filesystem::is_regular_file(host, ec))
      win::SetProgramMapping(std::string(folder) + "\\" + program, host.string());
  }
  if (machine::IsNtFamily(os))
    return;
  const auto winipcfg = StandIn("standin_winipcfg");
  if (!std::filesystem::is_regular_file(winipcfg, ec)) {
    std::fprintf(stderr, "winmachine create: %s is missing; WinIpCfg.exe is not mapped\n",
                 winipcfg.c_str());
    return;
  }
  win::GetWindowsDirectory(folder, sizeof folder);
  if (!win::SetProgramMapping(std::string(folder) + "\\WinIpCfg.exe", winipcfg.string()))
    std::fprintf(stderr, "winmachine create: cannot write the program table\n");
}

}  // namespace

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
  MapStandIns(args[0], traits.os);
  std::printf("Created %s: %s, computer %s, user %s\n", args[0].c_str(),
              std::string(machine::OsProductName(traits.os)).c_str(),
              ToUtf8(machine::ComputerNameAsKept(traits.computer)).c_str(),
              ToUtf8(traits.user).c_str());
  return 0;
}

}  // namespace winmachine
