// InstallNetworkPrinter run by the DLL runner on the sample destination machine, connecting to
// the printer the sample source machine shares.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/testing/sample_machines.h"

namespace {

using engine_testing::ProgramOutcome;
using engine_testing::RegistryValue;
using engine_testing::RunShell;
using engine_testing::ShellQuoted;

constexpr char kRunner[] = "C:\\WINDOWS\\system32\\rundll32.exe";
constexpr char kOutcomeKey[] = "HKCU\\Software\\Talvora Systems\\Varnell Tan\\KYVPrinter";
constexpr char kLaserDriver[] =
    "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\"
    "Version-3\\HP LaserJet 4000 Series PCL";

// A file that cannot be opened reads as empty text, so a missing file shows up as a failed
// comparison or size check.
std::string ReadHostFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The library as the runner reaches it: through Z:, which leads to the host's files.
std::string LibraryPath() {
  std::string path = "Z:" VRNL_BINARY_DIR "/bin/ScriptExtensions/KYVPrinter.dll";
  // The build folder comes with forward slashes; "Z:/out/bin" becomes "Z:\out\bin".
  for (char& c : path)
    c = c == '/' ? '\\' : c;
  return path;
}

class NetworkPrinterTest : public engine_testing::SampleMachinesTest {
 protected:
  // Runs once for the suite rather than before each test.
  static void SetUpTestSuite() { ASSERT_TRUE(MakeMachines("vrnl-printers-")); }

  // The runner started on the destination as a program started there would be.
  static ProgramOutcome RunOnDestination(const std::string& arguments) {
    // The command line repeats the program before its arguments, as a Windows process sees it.
    // Each value is quoted separately for the host's shell, since paths and arguments contain
    // spaces and backslashes.
    const std::string line = std::string(kRunner) + " " + arguments;
    return RunShell("VRNL_MACHINE=" + ShellQuoted(Destination().string()) + " VRNL_IMAGE=" +
                    ShellQuoted(kRunner) + " VRNL_COMMAND_LINE=" + ShellQuoted(line) + " " +
                    ShellQuoted(VRNL_BINARY_DIR "/bin/standin_rundll32"));
  }
  static std::string Outcome() {
    return RegistryValue(Destination(), kOutcomeKey, "Successful Install");
  }
};

// The options-access library beside the runner names a cabinet folder, tried before the setup
// source on the CD.
TEST_F(NetworkPrinterTest, APrinterTheSourceSharesConnectsOnceItsDriverIsInstalled) {
  const auto system = Destination() / "drive_c/WINDOWS/system32";
  std::filesystem::copy_file(VRNL_BINARY_DIR "/tests/doubles/KyvOptionAccess.so",
                             system / "KyvOptionAccess.so");
  std::ofstream(system / "KyvOptionAccess.ini")
      << "[Options]\r\nCab File Path=C:\\Cabs\r\nDon't Prompt Cab Files=1\r\n";
  std::filesystem::create_directories(Destination() / "drive_c/Cabs");
  // Each file's content names its origin, so the check at the end can tell that the installed
  // driver came from this folder and not from the CD.
  for (const char* name :
       {"HPLJ4000.GPD", "UNIDRV.DLL", "UNIDRVUI.DLL", "UNIDRV.HLP", "UNIRES.DLL"})
    std::ofstream(Destination() / "drive_c/Cabs" / name) << name << " from the cabinet folder";
  // The driver must be absent at first, or the connection could succeed without installing it.
  ASSERT_EQ(RegistryValue(Destination(), kLaserDriver, "Driver"), "");

  // Unescaped, the text after the entry name is \\SOURCE-PC\LASERJET|HP LaserJet 4000 PCL: the
  // printer's path, then its driver.
  const ProgramOutcome run = RunOnDestination(LibraryPath() +
                                              ",InstallNetworkPrinter \\\\SOURCE-PC\\LASERJET|"
                                              "HP LaserJet 4000 PCL");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(Outcome(), "true");
  // The connection's key is the printer's path with commas for backslashes, so
  // \\SOURCE-PC\LASERJET becomes ,,SOURCE-PC,LASERJET.
  EXPECT_EQ(
      RegistryValue(Destination(), "HKCU\\Printers\\Connections\\,,SOURCE-PC,LASERJET", "Server"),
      "\\\\SOURCE-PC");
  // The driver was requested as "HP LaserJet 4000 PCL" but is registered under the INF's name, "HP
  // LaserJet 4000 Series PCL".
  EXPECT_EQ(RegistryValue(Destination(), kLaserDriver, "Driver"), "UNIDRV.DLL");
  EXPECT_EQ(ReadHostFile(system / "spool/drivers/W32X86/3/UNIDRV.DLL"),
            "UNIDRV.DLL from the cabinet folder");
}

TEST_F(NetworkPrinterTest, AnUnreachablePrinterLeavesAReconnectShortcut) {
  const ProgramOutcome run =
      RunOnDestination(LibraryPath() + ",InstallNetworkPrinter \\\\GONE-PC\\LASER|Acme Writer");
  EXPECT_EQ(run.status, 0) << run.output;
  // Still "true", as leaving the shortcut counts as a successful outcome.
  EXPECT_EQ(Outcome(), "true");
  const std::string link = ReadHostFile(
      Destination() / "drive_c/Documents and Settings/Ann/Desktop/Reconnect to Acme Writer.lnk");
  // A shell link starts with a header of 76 bytes; the check keeps the read at offset 56 within
  // the data.
  ASSERT_GE(link.size(), 76u);
  std::int32_t icon_index = 0;
  std::memcpy(&icon_index, link.data() + 56, sizeof icon_index);  // in the header
  // 60 is the printer icon chosen for Windows major version 5.
  EXPECT_EQ(icon_index, 60);

  // Without an argument the entry still runs, so the status stays 0 and only the written outcome
  // tells of the failure. It was "true" before, so "false" must come from this run.
  EXPECT_EQ(RunOnDestination(LibraryPath() + ",InstallNetworkPrinter").status, 0);
  EXPECT_EQ(Outcome(), "false");
}

TEST_F(NetworkPrinterTest, TheRunnerRefusesWhatItCannotCall) {
  // In turn: no comma and so no entry, a library without the named entry, and an entry without a
  // library. Status 1 is the runner's own, unlike the 0 it gives after a call whose outcome is
  // "false".
  for (const std::string& arguments :
       {std::string("no-entry"), LibraryPath() + ",NoSuchEntry text", std::string(",Entry")}) {
    EXPECT_EQ(RunOnDestination(arguments).status, 1) << arguments;
  }
}

}  // namespace
