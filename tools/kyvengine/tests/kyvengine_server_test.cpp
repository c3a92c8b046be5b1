// The source of a Real-Time migration as a shell starts it, `kyvengine /W` on the sample machine
// source-xp, and netpeer on dest-xp as the destination: it connects, and reads the source's
// path map, System tree, a registry value, compiled scripts, a detection's progress and the
// file image list through its executor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/network/tests/netpeer_process.h"
#include "platform/com/runtime.h"
#include "platform/machine/machine_root.h"
#include "shared/process/kyv_security_clients.h"
#include "tools/kyvengine/tests/engine_process.h"

namespace {

using network_testing::Fields;
using network_testing::Peer;

using kyvengine_testing::AddressOf;
using kyvengine_testing::Engine;
using kyvengine_testing::kProgramFolder;

// The destination's next line; drawing icons starts Qt, whose warnings about the environment
// are passed over.
std::string Next(Peer& destination) {
  std::string line = destination.ReadLine();
  while (line.rfind("QStandardPaths: ", 0) == 0)
    line = destination.ReadLine();
  return line;
}

class KyvengineServerTest : public network_testing::SampleMachinesTest {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(MakeMachines("vrnl-kyvengine-server-"));
    // The engine's options on the source: its port and the sample scripts.
    const std::filesystem::path program = Source() / kProgramFolder;
    std::filesystem::create_directories(program);
    std::filesystem::copy(VRNL_SOURCE_DIR "/fixtures/scripts", program / "Scripts",
                          std::filesystem::copy_options::recursive);
    kyvengine_testing::WriteEngineOptions(Source(), Port(),
                                          "C:\\Program Files\\Varnell Tan\\Scripts");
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
    ASSERT_TRUE(kyvengine_testing::NameProgramFolder(Source()));
  }
  static int Port() { return kyvengine_testing::TestPort(); }
  // The doubles of the outside application database and guided-migration server on the source,
  // listing one editor; each script takes `delay` milliseconds to make.
  static void AddGuidedServers(int delay) {
    for (const char* server : {"VrnlApplicationDatabase.dll", "VrnlGuidedMigrationServer.dll"}) {
      const std::string command = "VRNL_MACHINE='" + Source().string() +
                                  "' '" VRNL_REGSVR32 "' /s 'Z:" VRNL_BINARY_DIR "/tests/" +
                                  server + "' >/dev/null";
      ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::filesystem::create_directories(Source() / "drive_c" / "Guided");
    std::filesystem::create_directories(Source() / "drive_c" / "Guided Scripts");
    std::ofstream(Source() / "drive_c" / "Guided" / "applications.txt", std::ios::binary)
        << "C:\\Program Files\\Edit\\edit.exe|Edit|\r\n";
    std::ofstream(Source() / "drive_c" / "Guided" / "settings.txt", std::ios::binary)
        << "delay=" << delay << "\r\n";
  }
  static std::string GuidedActions() {
    return "connect " + AddressOf(Source()) + " --port " + std::to_string(Port()) +
           " --linger 10000 --executor 'detect|2;tree|2;guided|Other Applications\\edit\\"
           "Application'";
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
  EXPECT_EQ(Fields(Next(destination)).at("connected"), "1");
  EXPECT_TRUE(
      source.WaitFor("Connected to destination system: DEST-PC (" + AddressOf(Destination()) + ")"))
      << testing::PrintToString(source.Lines());

  std::string line = Next(destination);
  bool windows_mapped = false;
  for (; line.rfind("mapping ", 0) == 0; line = Next(destination))
    windows_mapped |= line.find(" C:\\WINDOWS|C:\\WINDOWS") != std::string::npos;
  EXPECT_TRUE(windows_mapped);
  EXPECT_NE(line, "mappings 0");
  // The System tree, detected on the source by its approved scripts.
  for (const char* item : {"item Desktop", "item Desktop\\Colors", "item Desktop\\Wallpaper",
                           "item Mouse", "items 4 0"})
    EXPECT_EQ(Next(destination), item);
  EXPECT_EQ(Next(destination), "value 1 436f7572696572204e657700");
  // The scripts the source compiled for its detection, which the destination does not have.
  std::set<std::string> differences;
  for (line = Next(destination); line.rfind("script ", 0) == 0; line = Next(destination))
    differences.insert(line);
  EXPECT_EQ(differences,
            (std::set<std::string>{"script server Desktop.kyvsym", "script server Mouse.kyvsym"}));
  EXPECT_EQ(line, "scripts 1");
  // The Application tree's detection streams until it ends: the last snapshot has no more
  // flag and leaves the watched status finished.
  const std::string detected = Next(destination);
  EXPECT_EQ(detected.rfind("detected ", 0), 0u) << detected;
  EXPECT_EQ(detected.substr(detected.size() - 6), " 0 1 0") << detected;
  // The source executor's file image list.
  const std::string images = Next(destination);
  EXPECT_EQ(images.rfind("images ", 0), 0u) << images;
  EXPECT_NE(images, "images 0 0");
  EXPECT_EQ(images.substr(images.size() - 2), " 0") << images;
  source.Interrupt();
}

TEST_F(KyvengineServerTest, TheSourceMakesTheScriptsOfTheDestinationsGuidedSelection) {
  AddGuidedServers(600);
  Engine source(Source(), "/W");
  ASSERT_TRUE(source.WaitFor("Waiting for connection..."))
      << testing::PrintToString(source.Lines());
  Peer destination(Destination(), GuidedActions());
  EXPECT_EQ(Fields(Next(destination)).at("connected"), "1");
  const std::string detected = Next(destination);
  EXPECT_EQ(detected.substr(detected.size() - 6), " 0 1 0") << detected;
  for (const char* item : {"item Other Applications", "item Other Applications\\edit",
                           "item Other Applications\\edit\\Application",
                           "item Other Applications\\edit\\Settings", "items 4 0"})
    EXPECT_EQ(Next(destination), item);
  EXPECT_EQ(Next(destination), "guided-start");
  // The selection crossed, the source made and compiled the editor's script and the
  // destination's wait ended with the making.
  EXPECT_EQ(Next(destination), "guided 1 0");
  const std::filesystem::path made = Source() / "drive_c" / "Guided Scripts";
  EXPECT_TRUE(std::filesystem::exists(made / "Edit.script"));
  EXPECT_TRUE(std::filesystem::exists(made / "Edit.kyvsym"));
  source.Interrupt();
}

TEST_F(KyvengineServerTest, ALostSourceEndsTheGuidedMakingWithFalse) {
  AddGuidedServers(20000);
  const std::filesystem::path script = Source() / "drive_c" / "Guided Scripts" / "Edit.script";
  std::filesystem::remove(script);
  Engine source(Source(), "/W");
  ASSERT_TRUE(source.WaitFor("Waiting for connection..."))
      << testing::PrintToString(source.Lines());
  Peer destination(Destination(), GuidedActions());
  EXPECT_EQ(Fields(Next(destination)).at("connected"), "1");
  for (std::string line = Next(destination); line != "guided-start" && !line.empty();
       line = Next(destination)) {
  }
  // The source is lost while it makes the editor's script, once the destination's requests left
  // (the script is written before the making's delay).
  for (int wait = 0; wait < 600 && !std::filesystem::exists(script); ++wait)
    ::usleep(100000);
  ASSERT_TRUE(std::filesystem::exists(script));
  source.Kill();
  EXPECT_EQ(Next(destination), "guided 0 1");
}

}  // namespace
