// What the tests of a source engine share: kyvengine run on a machine root as a shell starts it,
// and the options file that gives it its TCP port.
#ifndef TOOLS_KYVENGINE_TESTS_ENGINE_PROCESS_H_
#define TOOLS_KYVENGINE_TESTS_ENGINE_PROCESS_H_

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/network/tests/netpeer_process.h"
#include "platform/machine/machine_root.h"
#include "platform/net/machine_network.h"

namespace kyvengine_testing {

inline constexpr char kProgramFolder[] = "drive_c/Program Files/Varnell Tan";
// The engine's program in an installation; the security server keeps approvals beside it.
inline constexpr char kProgramImage[] = "C:\\Program Files\\Varnell Tan\\VarnellTanPro.exe";

// kyvengine run on a machine root; the shell prints its process id first.
class Engine {
 public:
  Engine(const std::filesystem::path& root, const std::string& arguments)
      : process_("VRNL_MACHINE='" + root.string() + "' VRNL_IMAGE='" + kProgramImage +
                 "' sh -c 'echo $$; exec \"$0\" \"$@\"' '" VRNL_KYVENGINE "' " + arguments +
                 " 2>&1 < /dev/null"),
        pid_(std::atoi(process_.ReadLine().c_str())) {}
  ~Engine() { Interrupt(); }

  // Reads lines until one ends with `text`; false when the engine ended first.
  bool WaitFor(const std::string& text) {
    for (std::string line = process_.ReadLine(); !line.empty(); line = process_.ReadLine()) {
      lines_.push_back(line);
      if (line.size() >= text.size() &&
          line.compare(line.size() - text.size(), text.size(), text) == 0)
        return true;
    }
    return false;
  }
  // Ctrl+C: the engine cancels its run.
  void Interrupt() { Signal(SIGINT); }
  // The engine ends at once, its connections with it.
  void Kill() { Signal(SIGKILL); }
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  void Signal(int signal) {
    if (pid_ > 0)
      ::kill(pid_, signal);
    pid_ = 0;
  }

  network_testing::Process process_;
  int pid_;
  std::vector<std::string> lines_;
};

// A TCP port of this test process's own.
inline int TestPort() {
  return 26000 + static_cast<int>(::getpid() % 1500) * 2;
}

// The address of the emulated machine at `root`; it becomes the process's current machine.
inline std::string AddressOf(const std::filesystem::path& root) {
  machine::SetCurrentRoot(root);
  return win::net::DottedText(win::net::MachineAddress());
}

// App Paths names the program folder of the installation on `root`, where the engine finds its
// options.
inline bool NameProgramFolder(const std::filesystem::path& root) {
  return std::system((VRNL_BINARY_DIR "/bin/winmachine reg '" + root.string() +
                      "' add 'HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App "
                      "Paths\\VarnellTan.exe' /v Path /d 'C:\\Program Files\\Varnell Tan' "
                      "/f >/dev/null")
                         .c_str()) == 0;
}

// The engine's options on `root`: its TCP port and, unless empty, its scripts folder.
inline void WriteEngineOptions(const std::filesystem::path& root,
                               int port,
                               const std::string& scripts_folder) {
  const std::filesystem::path program = root / kProgramFolder;
  std::filesystem::create_directories(program);
  std::ofstream options(program / "VRNLOptions.xml", std::ios::binary);
  options << "<?xml version=\"1.0\" encoding=\"LATIN1\"?>\n<KYVOptions>\n  <Network>\n"
          << "    <Option Name=\"TCP Port\" min=\"1\" max=\"65535\"><Value>" << port
          << "</Value><Type>INTEGER</Type><DisplayName>TCP port</DisplayName></Option>\n"
          << "  </Network>\n";
  if (!scripts_folder.empty()) {
    options << "  <Paths>\n"
            << "    <Option Name=\"Scripts Directory\"><Value>" << scripts_folder
            << "</Value><Type>STRING</Type><DisplayName>Scripts</DisplayName></Option>\n"
            << "  </Paths>\n";
  }
  options << "</KYVOptions>\n";
}

}  // namespace kyvengine_testing

#endif  // TOOLS_KYVENGINE_TESTS_ENGINE_PROCESS_H_
