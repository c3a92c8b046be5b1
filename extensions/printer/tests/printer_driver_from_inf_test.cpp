/*
 * Checks how PrinterDriverFromINF turns a printer name into a driver, using a simulated machine
 * instead of the real system. Each test picks the Windows version through the machine's traits and
 * writes one shared INF into the Windows folder before it builds the driver object, since the
 * lookup reads that file. FindDriver is judged by the names and sections the object holds
 * afterwards. Install also needs the driver files in a source folder, which the tests name through
 * the registry.
 */
#include "extensions/printer/driver/printer_driver_from_inf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/machine/machine_setup.h"
#include "platform/win/machine_info.h"
#include "platform/win/path_resolver.h"
#include "platform/win/registry.h"
#include "platform/win/spooler.h"
#include "platform/win/tests/test_machine.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_value.h"

namespace {

// The entries are shaped so that the lookups differ. "HP LaserJet 4000 PCL" stands only under
// Previous Names, which leads to the Series name. The LaserJet value has a second part after its
// comma, and a section carries that full text as its name. ACMEW2 leads to data without a
// HelpFile, and LWPRO630 names a data section that the text does not contain.
constexpr char kPrinterInf[] =
    "[Version]\r\nSignature=\"$Windows NT$\"\r\n"
    "[Previous Names]\r\n"
    "\"HP LaserJet 4000 Series PCL\" = \"HP LaserJet 4000 PCL\"\r\n"
    "[HP]\r\n"
    "\"HP LaserJet 4000 Series PCL\" = HPLJ4000.GPD, hp4000\r\n"
    "\"HP DeskJet 990C\" = DJ990\r\n"
    "\"Hewlett-Packard Color 5\" = HPC5\r\n"
    "[Epson]\r\n\"Epson-Stylus 800\" = EPS800\r\n"
    "[Acme]\r\n\"Acme Writer 2\" = ACMEW2\r\n"
    "[Apple]\r\n\"LaserWriter Pro 630\" = LWPRO630\r\n"
    "[HPLJ4000.GPD]\r\nCopyFiles=@HPLJ4000.GPD,UNIDRV,EXTRAS\r\nDataSection=UNIDRV_DATA\r\n"
    "[UNIDRV]\r\nUNIDRV.DLL\r\nUNIDRVUI.DLL\r\nUNIDRV.HLP\r\nUNIRES.DLL\r\n"
    "[EXTRAS]\r\nextra.txt,,,\r\n"
    "[DestinationDirs]\r\nDefaultDestDir=66000\r\n"
    "[HPLJ4000.GPD,hp4000]\r\nDataSection=UNIDRV_DATA\r\n"
    "[DJ990]\r\nDataFile=DJ990.GPD\r\nDataSection=UNIDRV_DATA\r\n"
    "[HPC5]\r\nDataSection=UNIDRV_DATA\r\n"
    "[EPS800]\r\nDataSection=UNIDRV_DATA\r\n"
    "[ACMEW2]\r\nDataSection=NOHELP_DATA\r\n"
    "[LWPRO630]\r\nDataSection=MISSING_DATA\r\n"
    "[UNIDRV_DATA]\r\nDriverFile=UNIDRV.DLL\r\nConfigFile=UNIDRVUI.DLL\r\nHelpFile=UNIDRV.HLP\r\n"
    "[NOHELP_DATA]\r\nDriverFile=ACME.DLL\r\nConfigFile=ACMEUI.DLL\r\n";

machine::MachineTraits TraitsOf(machine::OsVersion os) {
  machine::MachineTraits traits;
  traits.os = os;
  return traits;
}

// The fatal assertion needs a function returning void, and it leaves only this helper, so the
// calling test would still run on.
void WritePrinterInf(const win::testing::TestMachine& machine) {
  auto windows = win::ResolvePath(win::WindowsDirectoryPath());
  ASSERT_TRUE(windows);
  machine.WriteFile(windows->host / "inf" / "ntprint.inf", kPrinterInf);
}

TEST(PrinterDriverFromINFTest, FindsTheModelItsSectionsAndFiles) {
  win::testing::TestMachine machine(TraitsOf(machine::OsVersion::kWinXp));
  WritePrinterInf(machine);
  struct Case {
    const char* given;
    bool found;
    const char* name;
    const char* install;
    const char* data;
    const char* driver;
    const char* help;
  };
  // A longer name still finds its model: "HP DeskJet 990C Series Extra" gives "HP DeskJet 990C".
  // The data file comes from a DataFile line as in DJ990, or else is the install section's own
  // name as in HPC5. LaserWriter fails only at its absent data section, so its name and section
  // stay filled in. "Nameless Model 1" keeps the given name, while "HP Unknown" ends with an empty
  // one.
  const Case cases[] = {
      {"HP LaserJet 4000 PCL", true, "HP LaserJet 4000 Series PCL", "HPLJ4000.GPD", "HPLJ4000.GPD",
       "UNIDRV.DLL", "UNIDRV.HLP"},
      {"HP DeskJet 990C Series Extra", true, "HP DeskJet 990C", "DJ990", "DJ990.GPD", "UNIDRV.DLL",
       "UNIDRV.HLP"},
      {"Hewlett-Packard Color 5", true, "Hewlett-Packard Color 5", "HPC5", "HPC5", "UNIDRV.DLL",
       "UNIDRV.HLP"},
      {"Epson-Stylus 800", true, "Epson-Stylus 800", "EPS800", "EPS800", "UNIDRV.DLL",
       "UNIDRV.HLP"},
      {"Acme Writer 2", true, "Acme Writer 2", "ACMEW2", "ACMEW2", "ACME.DLL", ""},
      {"LaserWriter Pro 630", false, "LaserWriter Pro 630", "LWPRO630", "LWPRO630", "", ""},
      {"Nameless Model 1", false, "Nameless Model 1", "", "", "", ""},
      {"HP Unknown", false, "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    PrinterDriverFromINF driver(c.given);
    EXPECT_EQ(driver.FindDriver(), c.found);
    // The version follows from the system and not from the lookup, so it is 3 for the failing rows
    // too.
    EXPECT_EQ(driver.driver_version(), 3u);
    EXPECT_EQ(driver.driver_name(), c.name);
    EXPECT_EQ(driver.install_section(), c.install);
    EXPECT_EQ(driver.data_file(), c.data);
    EXPECT_EQ(driver.driver_file(), c.driver);
    EXPECT_EQ(driver.help_file(), c.help);
  }
}

TEST(PrinterDriverFromINFTest, VersionTwoTakesTheWholeModelValueAsInstallSection) {
  win::testing::TestMachine machine(TraitsOf(machine::OsVersion::kNt4));
  WritePrinterInf(machine);
  PrinterDriverFromINF driver("HP LaserJet 4000 Series PCL");
  EXPECT_TRUE(driver.FindDriver());
  EXPECT_EQ(driver.driver_version(), 2u);
  // On this system the text after the comma stays part of the section name, where the Windows XP
  // test expects "HPLJ4000.GPD" for the same model.
  EXPECT_EQ(driver.install_section(), "HPLJ4000.GPD,hp4000");
  EXPECT_EQ(driver.config_file(), "UNIDRVUI.DLL");
}

TEST(PrinterDriverFromINFTest, InstallCopiesFromTheSetupSourceAndAddsTheDriver) {
  win::testing::TestMachine machine(TraitsOf(machine::OsVersion::kWinXp));
  WritePrinterInf(machine);
  RegistryKey setup("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup");
  ASSERT_TRUE(setup.Create());
  ASSERT_TRUE(setup.SetValue(RegistryValue("C:\\setup", "SourcePath", win::REG_SZ)));
  auto drivers = machine.c() / "WINDOWS" / "system32" / "spool" / "drivers" / "W32X86";
  machine.WriteFile(drivers / "old.dll", "before");

  // The source folder is registered but holds no files yet, so this attempt has to fail. It must
  // run before the files are written below, or it would succeed.
  PrinterDriverFromINF nothing_to_copy("HP LaserJet 4000 PCL");
  EXPECT_FALSE(nothing_to_copy.Install());
  EXPECT_TRUE(nothing_to_copy.prompts_suppressed());
  EXPECT_EQ(nothing_to_copy.cab_path(), "");

  for (const char* name :
       {"HPLJ4000.GPD", "UNIDRV.DLL", "UNIDRVUI.DLL", "UNIDRV.HLP", "UNIRES.DLL", "extra.txt"})
    machine.WriteFile(machine.c() / "setup" / name, name);
  PrinterDriverFromINF driver("HP LaserJet 4000 PCL");
  ASSERT_TRUE(driver.Install());
  EXPECT_EQ(driver.driver_name(), "HP LaserJet 4000 Series PCL");
  EXPECT_TRUE(std::filesystem::exists(drivers / "old.dll"));
  // EXTRAS is among the CopyFiles sections, yet its file must not show up beside the driver files.
  EXPECT_FALSE(std::filesystem::exists(drivers / "extra.txt"));
  // Installed files end in the subfolder named after driver version 3, while the unrelated old.dll
  // stays where it was.
  EXPECT_TRUE(std::filesystem::exists(drivers / "3" / "UNIRES.DLL"));

  win::DWORD needed = 0, count = 0;
  // The first call has no buffer and only asks for the size; the second fills a buffer of exactly
  // that many bytes.
  win::EnumPrinterDrivers(nullptr, nullptr, 3, nullptr, 0, &needed, &count);
  std::vector<win::BYTE> buffer(needed);
  ASSERT_TRUE(win::EnumPrinterDrivers(nullptr, nullptr, 3, buffer.data(), needed, &needed, &count));
  std::vector<std::string> dependent;
  for (win::DWORD i = 0; i < count; ++i) {
    // The buffer starts with an array of fixed-size records, so adding i steps by whole records.
    const auto* info = reinterpret_cast<const win::DRIVER_INFO_3*>(buffer.data()) + i;
    if (std::string(info->pName) != driver.driver_name())
      continue;
    EXPECT_EQ(info->cVersion, 3u);
    // The dependent files are one block of zero-terminated strings closed by an empty one. Each
    // step skips a string and its terminator, and the folder is cut off after the last backslash.
    for (const char* at = info->pDependentFiles; *at; at += std::strlen(at) + 1)
      dependent.push_back(std::filesystem::path(std::string(at))
                              .string()
                              .substr(std::string(at).find_last_of('\\') + 1));
  }
  // The order counts as well: the data file comes first, then the UNIDRV section's files in their
  // INF order, without extra.txt.
  EXPECT_EQ(dependent, (std::vector<std::string>{"HPLJ4000.GPD", "UNIDRV.DLL", "UNIDRVUI.DLL",
                                                 "UNIDRV.HLP", "UNIRES.DLL"}));
}

TEST(PrinterDriverFromINFTest, TheNewestVersionsSettingsNameTheCabinetPathTriedFirst) {
  win::testing::TestMachine machine(TraitsOf(machine::OsVersion::kWinXp));
  WritePrinterInf(machine);
  for (const char* version : {"3.0", "4.1", "10.0"})
    ASSERT_TRUE(RegistryKey(std::string("HKLM\\SOFTWARE\\Talvora Systems\\Varnell Tan\\") + version)
                    .Create());
  // "4.1" sorts highest as text.
  RegistryKey settings("HKCU\\SOFTWARE\\Talvora Systems\\Varnell Tan\\4.1\\Settings");
  // Only 4.1 gets settings, so finding C:\cabs below proves that this version was chosen over 3.0
  // and 10.0.
  ASSERT_TRUE(settings.Create());
  ASSERT_TRUE(settings.SetValue(RegistryValue("C:\\cabs", "Cab File Path", win::REG_SZ)));
  // A stored 0 keeps the prompts, whereas the test above, which has no settings, expects them
  // suppressed.
  ASSERT_TRUE(settings.SetValue(RegistryValue(win::DWORD{0}, "Don't prompt cab files")));
  // No setup source is registered in this test, so the files have to come from the cabinet path.
  for (const char* name :
       {"HPLJ4000.GPD", "UNIDRV.DLL", "UNIDRVUI.DLL", "UNIDRV.HLP", "UNIRES.DLL", "extra.txt"})
    machine.WriteFile(machine.c() / "cabs" / name, name);

  PrinterDriverFromINF driver("HP LaserJet 4000 Series PCL");
  ASSERT_TRUE(driver.Install());
  EXPECT_EQ(driver.cab_path(), "C:\\cabs");
  EXPECT_FALSE(driver.prompts_suppressed());
}

}  // namespace
