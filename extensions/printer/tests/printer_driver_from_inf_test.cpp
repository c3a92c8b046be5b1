#include "extensions/printer/driver/printer_driver_from_inf.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/machine/machine_setup.h"
#include "platform/win/machine_info.h"
#include "platform/win/path_resolver.h"
#include "platform/win/tests/test_machine.h"

namespace {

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
    "[HPLJ4000.GPD]\r\nCopyFiles=@HPLJ4000.GPD,UNIDRV\r\nDataSection=UNIDRV_DATA\r\n"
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
  EXPECT_EQ(driver.install_section(), "HPLJ4000.GPD,hp4000");
  EXPECT_EQ(driver.config_file(), "UNIDRVUI.DLL");
}

}  // namespace
