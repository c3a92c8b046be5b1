// The source of a Real-Time migration as a shell starts it, `kyvengine /W` on the sample machine
// source-xp, and netpeer on dest-xp as the destination: it connects, and reads the source's
// path map, System tree, a registry value, compiled scripts, a detection's progress and the
// file image list through its executor.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/executor/kyv_security_clients.h"
#include "engine/network/tests/netpeer_process.h"
#include "platform/com/runtime.h"
#include "platform/machine/machine_root.h"
#include "platform/net/machine_network.h"

namespace {

using network_testing::Fields;
using network_testing::Peer;

constexpr char kProgramFolder[] = "drive_c/Program Files/Varnell Tan";
// The engine's program in an installation; the security server keeps approvals beside it.
constexpr char kProgramImage[] = "C:\\Program Files\\Varnell Tan\\VarnellTanPro.exe";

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
  void Interrupt() {
    if (pid_ > 0)
      ::kill(pid_, SIGINT);
    pid_ = 0;
  }
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  network_testing::Process process_;
  int pid_;
  std::vector<std::string> lines_;
};

class KyvengineServerTest : public network_testing::SampleMachinesTest {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(MakeMachines("vrnl-kyvengine-server-"));
    // The engine's options on the source: its port and the sample scripts.
    const std::filesystem::path program = Source() / kProgramFolder;
    std::filesystem::create_directories(program);
    std::filesystem::copy(VRNL_SOURCE_DIR "/fixtures/scripts", program / "Scripts",
                          std::filesystem::copy_options::recursive);
    std::ofstream(program / "VRNLOptions.xml", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"LATIN1\"?>\n<KYVOptions>\n  <Network>\n"
        << "    <Option Name=\"TCP Port\" min=\"1\" max=\"65535\"><Value>" << Port()
        << "</Value><Type>INTEGER</Type><DisplayName>TCP port</DisplayName></Option>\n"
        << "  </Network>\n  <Paths>\n"
        << "    <Option Name=\"Scripts Directory\"><Value>C:\\Program Files\\Varnell "
           "Tan\\Scripts</Value><Type>STRING</Type><DisplayName>Scripts</DisplayName></Option>\n"
        << "  </Paths>\n</KYVOptions>\n";
    // The System scripts are approved for the engine's program on the source.
    machine::SetCurrentRoot(Source());
    win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED);
    {
      SecurityScriptChecksum checksum;
      ASSERT_TRUE(checksum.IsCreated());
      ASSERT_EQ(checksum.SetScriptPath("C:\\Program Files\\Varnell Tan\\Scripts\\System Scripts\\"),
                win::S_OK);
      for (const char* script : {"Desktop.script", "Mouse.script"})
        ASSERT_EQ(checksum.AddScript(script), win::S_OK);
    }
    win::CoUninitialize();
    ASSERT_EQ(std::system((VRNL_BINARY_DIR "/bin/winmachine reg '" + Source().string() +
                           "' add 'HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App "
                           "Paths\\VarnellTan.exe' /v Path /d 'C:\\Program Files\\Varnell Tan' "
                           "/f >/dev/null")
                              .c_str()),
              0);
  }
  static int Port() { return 26000 + static_cast<int>(::getpid() % 1500) * 2; }
  static std::string AddressOf(const std::filesystem::path& root) {
    machine::SetCurrentRoot(root);
    return win::net::DottedText(win::net::MachineAddress());
  }
};

TEST_F(KyvengineServerTest, ADestinationReadsTheSourceThroughTheServedExecutor) {
  Engine source(Source(), "/W");
  ASSERT_TRUE(source.WaitFor("Waiting for connection..."))
      << testing::PrintToString(source.Lines());

  Peer destination(Destination(),
                   "connect " + AddressOf(Source()) + " --port " + std::to_string(Port()) +
                       " --linger 10000 --executor 'path-map;tree|0;read-value|HKEY_CURRENT_USER\\"
                       "Software\\Sample Vendor\\Editor\\Settings|Font;scripts;detect|1;images'");
  EXPECT_EQ(Fields(destination.ReadLine()).at("connected"), "1");
  EXPECT_TRUE(
      source.WaitFor("Connected to destination system: DEST-PC (" + AddressOf(Destination()) + ")"))
      << testing::PrintToString(source.Lines());

  std::string line = destination.ReadLine();
  bool windows_mapped = false;
  for (; line.rfind("mapping ", 0) == 0; line = destination.ReadLine())
    windows_mapped |= line.find(" C:\\WINDOWS|C:\\WINDOWS") != std::string::npos;
  EXPECT_TRUE(windows_mapped);
  EXPECT_NE(line, "mappings 0");
  // The System tree, detected on the source by its approved scripts.
  for (const char* item : {"item Desktop", "item Desktop\\Colors", "item Desktop\\Wallpaper",
                           "item Mouse", "items 4 0"})
    EXPECT_EQ(destination.ReadLine(), item);
  EXPECT_EQ(destination.ReadLine(), "value 1 436f7572696572204e657700");
  // The scripts the source compiled for its detection, which the destination does not have.
  std::set<std::string> differences;
  for (line = destination.ReadLine(); line.rfind("script ", 0) == 0; line = destination.ReadLine())
    differences.insert(line);
  EXPECT_EQ(differences,
            (std::set<std::string>{"script server Desktop.kyvsym", "script server Mouse.kyvsym"}));
  EXPECT_EQ(line, "scripts 1");
  // The Application tree's detection streams until it ends: the last snapshot has no more
  // flag and leaves the watched status finished.
  const std::string detected = destination.ReadLine();
  EXPECT_EQ(detected.rfind("detected ", 0), 0u) << detected;
  EXPECT_EQ(detected.substr(detected.size() - 6), " 0 1 0") << detected;
  // The source executor's file image list.
  std::string images = destination.ReadLine();
  // Drawing the icons starts Qt, which may warn about the environment first.
  while (images.rfind("QStandardPaths: ", 0) == 0)
    images = destination.ReadLine();
  EXPECT_EQ(images.rfind("images ", 0), 0u) << images;
  EXPECT_NE(images, "images 0 0");
  EXPECT_EQ(images.substr(images.size() - 2), " 0") << images;
  source.Interrupt();
}

}  // namespace
