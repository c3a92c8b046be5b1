/*
 * Drives the printer library through its script function InstallPrinter, whose one argument packs
 * name, driver, port, comment and share between "|" signs. A call is judged by its return value,
 * by the outcome text it leaves under the user's root, and by the values stored under the
 * printer's registry key. Drivers are either registered by hand beforehand or installed from an
 * INF that a helper puts on the simulated machine. The last test covers copying the library itself
 * to the temporary folder and loading it from there.
 */
#include "extensions/printer/install/printer_installation.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "extensions/testing/extension_test.h"
#include "platform/win/machine_info.h"
#include "platform/win/paths.h"
#include "platform/win/printers.h"
#include "platform/win/registry_values.h"

namespace {

using extension_testing::ExtensionTestOn;
using extension_testing::kUserRoot;
using extension_testing::MachineOf;

// This is a named array because it serves as a template argument below, where a string literal is
// not allowed.
constexpr char kPrinter[] = "KYVPrinter";
constexpr char kInstalledDriver[] = "Laser 5";

using PrinterInstallationTest = ExtensionTestOn<MachineOf<machine::OsVersion::kWinXp>, kPrinter>;

// Binary mode keeps the bytes unchanged, which matters when whole libraries are compared. A file
// that cannot be opened reads as empty text.
std::string ReadHostFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void SetValue(const std::string& key, const char* name, const std::string& text) {
  RegistryKey target(key);
  ASSERT_TRUE(target.Create(0, RegistryKey::kFullAccess)) << key;
  ASSERT_TRUE(target.SetValue(RegistryValue(text, name, win::REG_SZ)));
}

std::string PrinterValue(const std::string& printer, const char* value) {
  const std::string key = std::string(win::kPrintersKey) + "\\" + printer;
  return win::ReadRegistryString(win::HKEY_LOCAL_MACHINE, key.c_str(), value).value_or("<none>");
}

// The result stays optional so that a missing value does not pass for attributes of 0.
std::optional<win::DWORD> PrinterAttributes(const std::string& printer) {
  const std::string key = std::string(win::kPrintersKey) + "\\" + printer;
  return win::ReadRegistryDword(win::HKEY_LOCAL_MACHINE, key.c_str(), "Attributes");
}

// No key or no value gives nullopt, which equals none of the expected texts, so a call that wrote
// no outcome fails the comparison.
std::optional<std::string> Outcome() {
  RegistryKey key(std::string(kUserRoot) + "\\Software\\Talvora Systems\\Varnell Tan\\KYVPrinter");
  if (!key.Open(win::KEY_QUERY_VALUE))
    return std::nullopt;
  auto found = key.FindValue("Successful Install");
  if (found == key.EndValues())
    return std::nullopt;
  return found->GetString();
}

// The sample machines' printer INF, and its driver files in the setup source C:\setup.
void InstallPrinterInf(const win::testing::TestMachine& machine) {
  auto windows = win::ResolvePath(win::WindowsDirectoryPath());
  ASSERT_TRUE(windows);
  machine.WriteFile(windows->host / "inf" / "ntprint.inf",
                    ReadHostFile(VRNL_SOURCE_DIR "/fixtures/printers/ntprint.inf"));
  for (const char* name :
       {"HPLJ4000.GPD", "HPDJ990.GPD", "UNIDRV.DLL", "UNIDRVUI.DLL", "UNIDRV.HLP", "UNIRES.DLL"})
    machine.WriteFile(machine.c() / "setup" / name, name);
  SetValue("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup", "SourcePath", "C:\\setup");
}

TEST_F(PrinterInstallationTest, LocalPrintersAreAddedOnceWithTheirCommentAndShare) {
  // Registering the driver by hand under Version-3 makes "Laser 5" known, so these printers need
  // no INF.
  SetValue(std::string("HKLM\\System\\CurrentControlSet\\Control\\Print\\Environments\\"
                       "Windows NT x86\\Drivers\\Version-3\\") +
               kInstalledDriver,
           "Driver", "laser.dll");
  struct Case {
    const char* argument;
    const char* outcome;
    const char* printer;
    const char* comment;
    const char* share;
    win::DWORD attributes;
  };
  // The rows build on each other. The last one names the first printer in lower case with other
  // settings, and must report "exists" while Office keeps its old driver, comment and share. The
  // text NULL stands for an empty field, and the attributes are 8 just in the rows with a share
  // name.
  const Case cases[] = {
      {"Office|Laser 5|LPT1:|Second floor|OFFICE", "true", "Office", "Second floor", "OFFICE", 8},
      {"Plain|Laser 5|LPT2:|NULL|NULL", "true", "Plain", "", "", 0},
      {"Short||Laser 5||LPT3:", "true", "Short", "", "", 0},  // a run of "|" is one separator
      {"office|Other Driver|FILE:|Moved|MOVED", "exists", "Office", "Second floor", "OFFICE", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(Call("InstallPrinter", c.argument), 1);
    EXPECT_EQ(Outcome(), c.outcome);
    EXPECT_EQ(PrinterValue(c.printer, "Description"), c.comment);
    EXPECT_EQ(PrinterValue(c.printer, "Share Name"), c.share);
    EXPECT_EQ(PrinterAttributes(c.printer), c.attributes);
    EXPECT_EQ(PrinterValue(c.printer, "Printer Driver"), kInstalledDriver);
    EXPECT_EQ(PrinterValue(c.printer, "Print Processor"), "WinPrint");
  }
  EXPECT_EQ(PrinterValue("Office", "Port"), "LPT1:");

  // No INF here to install an unknown driver from.
  for (const char* refused : {"", "Back\\slash|Laser 5|LPT1:", "Plotter|Unknown 1|LPT1:"}) {
    EXPECT_EQ(Call("InstallPrinter", refused), 0) << refused;
    EXPECT_EQ(Outcome(), "false") << refused;
  }
  // A refused printer must leave nothing behind, not even its port.
  EXPECT_EQ(PrinterValue("Plotter", "Port"), "<none>");
}

TEST_F(PrinterInstallationTest, ADriverOnlyThePrinterInfKnowsIsInstalledFirst) {
  InstallPrinterInf(machine_);
  struct Case {
    const char* argument;
    int result;
    const char* printer;
    const char* driver;  // as the printer records it
  };
  // The printer records the model name from the INF and not the name in the argument, so "HP
  // DeskJet 990C Series Extra" is stored as "HP DeskJet 990C". The failing rows must not create a
  // printer.
  const Case cases[] = {
      {"Jet|HP LaserJet 4000 PCL|LPT1:", 1, "Jet", "HP LaserJet 4000 Series PCL"},
      {"Desk|HP DeskJet 990C Series Extra|LPT2:|NULL|DESK", 1, "Desk", "HP DeskJet 990C"},
      {"Stylus|Epson Stylus Color 800|LPT3:", 0, "Stylus", "<none>"},  // no files in the source
      {"Acme|Acme Writer 2|LPT1:", 0, "Acme", "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(Call("InstallPrinter", c.argument), c.result);
    EXPECT_EQ(Outcome(), c.result ? "true" : "false");
    EXPECT_EQ(PrinterValue(c.printer, "Printer Driver"), c.driver);
  }
  const auto version_folder = machine_.c() / "WINDOWS/system32/spool/drivers/W32X86/3";
  // The helper gave each source file its own name as content, so reading that name back proves
  // which file was copied.
  EXPECT_EQ(ReadHostFile(version_folder / "HPLJ4000.GPD"), "HPLJ4000.GPD");
  EXPECT_EQ(ReadHostFile(version_folder / "HPDJ990.GPD"), "HPDJ990.GPD");
}

TEST_F(PrinterInstallationTest, CopyToTempPutsTheLibraryWhereLoadLibraryFindsIt) {
  const auto built = std::filesystem::path(VRNL_BINARY_DIR) / "bin/ScriptExtensions/KYVPrinter.so";
  std::filesystem::create_directories(machine_.c() / "Suite/ScriptExtensions");
  std::filesystem::copy_file(built, machine_.c() / "Suite/ScriptExtensions/KYVPrinter.so");
  char temp[win::MAX_PATH] = {};
  ASSERT_NE(win::GetTempPath(sizeof temp, temp), 0u);
  auto temp_folder = win::ResolvePath(temp);
  ASSERT_TRUE(temp_folder);
  // The planted file shows whether a call replaced the copy or left it alone.
  machine_.WriteFile(temp_folder->host / "KYVPrinter.so", "an older copy");

  // The failing call comes first, because after a successful one the older content would be gone.
  EXPECT_FALSE(printer_install::CopyLibraryToTemp("C:\\Elsewhere"));
  EXPECT_EQ(ReadHostFile(temp_folder->host / "KYVPrinter.so"), "an older copy");
  ASSERT_TRUE(printer_install::CopyLibraryToTemp("C:\\Suite"));
  EXPECT_EQ(ReadHostFile(temp_folder->host / "KYVPrinter.so"), ReadHostFile(built));
  // The temporary path already ends in a backslash. The name asked for ends in .dll although the
  // file on disk ends in .so, so the loader has to match the two.
  win::HMODULE copy = win::LoadLibrary((std::string(temp) + "KYVPrinter.dll").c_str());
  ASSERT_NE(copy, nullptr);
  // Finding an exported function shows that the loaded copy is a working library and not just a
  // file of that name.
  EXPECT_NE(win::GetProcAddress(copy, "InstallNetworkPrinter"), nullptr);
  win::FreeLibrary(copy);
}

}  // namespace
