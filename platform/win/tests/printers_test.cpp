#include "platform/win/printers.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/machine/machine_setup.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/registry_values.h"
#include "platform/win/tests/test_machine.h"
#include "platform/win/wnet.h"

namespace {

constexpr char kDriver[] = "Laser 5";

machine::MachineTraits TraitsOf(const char* computer) {
  machine::MachineTraits traits;
  traits.os = machine::OsVersion::kWinXp;
  traits.computer = computer;
  return traits;
}

void InstallDriver(const char* name) {
  const std::string key =
      std::string(
          "System\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\"
          "Drivers\\Version-3\\") +
      name;
  win::HKEY handle = nullptr;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                                win::KEY_SET_VALUE, nullptr, &handle, nullptr),
            win::ERROR_SUCCESS);
  win::RegSetValueEx(handle, "Driver", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>("l.dll"),
                     6);
  win::RegCloseKey(handle);
}

struct Printer {
  std::string name;
  std::string share;
  std::string port;
  std::string driver;
  std::string comment;
  win::DWORD attributes;
};

win::HANDLE Add(Printer printer) {
  win::PRINTER_INFO_2 info{};
  info.pPrinterName = printer.name.data();
  info.pShareName = printer.share.empty() ? nullptr : printer.share.data();
  info.pPortName = printer.port.data();
  info.pDriverName = printer.driver.data();
  info.pComment = printer.comment.empty() ? nullptr : printer.comment.data();
  info.Attributes = printer.attributes;
  return win::AddPrinter(nullptr, 2, reinterpret_cast<win::BYTE*>(&info));
}

std::string PrinterValue(const std::string& printer, const char* value) {
  const std::string key = std::string(win::kPrintersKey) + "\\" + printer;
  return win::ReadRegistryString(win::HKEY_LOCAL_MACHINE, key.c_str(), value).value_or("<none>");
}

TEST(PrintersTest, AddedPrintersAreRecordedAndRefusedOnceThere) {
  win::testing::TestMachine machine(TraitsOf("ONE"));
  InstallDriver(kDriver);
  win::HANDLE added =
      Add({"Office", "OFFICE", "LPT1:", kDriver, "Second floor", win::PRINTER_ATTRIBUTE_SHARED});
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(win::ClosePrinter(added));
  EXPECT_FALSE(win::ClosePrinter(added));
  EXPECT_EQ(PrinterValue("Office", "Share Name"), "OFFICE");
  EXPECT_EQ(PrinterValue("Office", "Printer Driver"), kDriver);
  EXPECT_EQ(PrinterValue("Office", "Description"), "Second floor");
  EXPECT_EQ(PrinterValue("Office", "Print Processor"), "WinPrint");
  const std::string office = std::string(win::kPrintersKey) + "\\Office";
  EXPECT_EQ(win::ReadRegistryDword(win::HKEY_LOCAL_MACHINE, office.c_str(), "Attributes"), 8u);

  struct Refused {
    Printer printer;
    win::DWORD error;
  };
  const Refused cases[] = {
      {{"office", "", "LPT2:", "Other", "", 0}, win::ERROR_PRINTER_ALREADY_EXISTS},
      {{"", "", "LPT1:", kDriver, "", 0}, win::ERROR_INVALID_PRINTER_NAME},
      {{"Back\\slash", "", "LPT1:", kDriver, "", 0}, win::ERROR_INVALID_PRINTER_NAME},
      {{"Com,ma", "", "LPT1:", kDriver, "", 0}, win::ERROR_INVALID_PRINTER_NAME},
      {{"Plotter", "", "LPT1:", "Unknown Driver", "", 0}, win::ERROR_UNKNOWN_PRINTER_DRIVER},
      {{"Plotter", "", "", kDriver, "", 0}, win::ERROR_UNKNOWN_PORT},
      {{"Plotter", "", "LPT1:", kDriver, "", win::PRINTER_ATTRIBUTE_SHARED},
       win::ERROR_INVALID_SHARENAME},
  };
  for (const Refused& refused : cases) {
    EXPECT_EQ(Add(refused.printer), nullptr) << refused.printer.name;
    EXPECT_EQ(win::GetLastError(), refused.error) << refused.printer.name;
  }
  EXPECT_EQ(PrinterValue("Office", "Port"), "LPT1:");  // the existing one untouched
  EXPECT_EQ(PrinterValue("Plotter", "Port"), "<none>");
}

// The machine a connection reaches is another one of this host, found by its computer name.
TEST(PrintersTest, ConnectionsReachPrintersAPeerShares) {
  win::testing::TestMachine peer(TraitsOf("PEER"));
  InstallDriver(kDriver);
  InstallDriver("Plain");
  ASSERT_TRUE(win::ClosePrinter(
      Add({"Front Desk", "FRONT", "LPT1:", kDriver, "", win::PRINTER_ATTRIBUTE_SHARED})));
  ASSERT_TRUE(win::ClosePrinter(Add({"Private", "", "LPT2:", "Plain", "", 0})));
  ASSERT_TRUE(win::ClosePrinter(
      Add({"Plain Jet", "PLAIN", "LPT3:", "Plain", "", win::PRINTER_ATTRIBUTE_SHARED})));

  win::testing::TestMachine own(TraitsOf("OWN"));  // folds the peer's hive as the process moves
  InstallDriver(kDriver);
  struct Case {
    const char* path;
    win::DWORD error;  // 0: connected
  };
  const Case cases[] = {
      {"\\\\peer\\front", 0},
      {"\\\\PEER\\Front Desk", 0},
      {"\\\\PEER\\Private", win::ERROR_INVALID_PRINTER_NAME},  // not shared
      {"\\\\PEER\\PLAIN", win::ERROR_UNKNOWN_PRINTER_DRIVER},
      {"\\\\NOWHERE\\FRONT", win::ERROR_INVALID_PRINTER_NAME},
      {"\\\\OWN\\FRONT", win::ERROR_INVALID_PRINTER_NAME},
      {"PEER\\FRONT", win::ERROR_INVALID_PRINTER_NAME},
      {"\\\\PEER\\FRONT\\x", win::ERROR_INVALID_PRINTER_NAME},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(win::AddPrinterConnection(c.path), c.error == 0) << c.path;
    if (c.error) {
      EXPECT_EQ(win::GetLastError(), c.error) << c.path;
    }
  }
  EXPECT_EQ(win::ReadRegistryString(win::HKEY_CURRENT_USER, "Printers\\Connections\\,,peer,front",
                                    "Server"),
            "\\\\peer");
  EXPECT_EQ(win::ReadRegistrySubkeys(win::HKEY_CURRENT_USER, "Printers\\Connections").size(), 2u);

  ASSERT_TRUE(win::SetNetworkReachable(false));
  EXPECT_FALSE(win::AddPrinterConnection("\\\\PEER\\FRONT"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_NETWORK_UNREACHABLE);
}

}  // namespace
