// The IP configuration program of Windows 9x ("WinIpCfg.exe") in its batch form:
//   winipcfg /ALL /BATCH FILE   writes the report of the machine's TCP/IP adapters to FILE
// The adapters are those the registry records where 9x keeps them: network adapters of the "Net"
// class bound to TCP/IP ("MSTCP\NNNN" among their bindings), whose addresses the "NetTrans"
// instance NNNN holds. The exit code is 0 when the report was written, else 1.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/machine_info.h"
#include "platform/win/registry.h"
#include "platform/win/registry_values.h"

namespace {

constexpr char kNetClass[] = "System\\CurrentControlSet\\Services\\Class\\Net";
constexpr char kNetTransClass[] = "System\\CurrentControlSet\\Services\\Class\\NetTrans";
constexpr char kTcpParameters[] = "System\\CurrentControlSet\\Services\\VxD\\MSTCP";
constexpr char kTcpBinding[] = "MSTCP\\";
constexpr std::size_t kTcpBindingLength = sizeof kTcpBinding - 1;

bool IsWord(const std::string& word, const char* expected) {
  if (word.size() != std::char_traits<char>::length(expected))
    return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(word[i])) != expected[i])
      return false;
  }
  return true;
}

std::string Text(const std::string& key, const char* name) {
  return win::ReadRegistryString(win::HKEY_LOCAL_MACHINE, key.c_str(), name).value_or("");
}

std::string Line(const char* label, const std::string& value) {
  return std::string("\t") + label + " : " + value + "\r\n";
}

// "0040051A2B3C" as "00-40-05-1A-2B-3C"; unset: zeros.
std::string PhysicalAddress(const std::string& digits) {
  if (digits.size() != 12)
    return "00-00-00-00-00-00";
  std::string dashed;
  for (std::size_t i = 0; i < digits.size(); i += 2)
    dashed += (i ? "-" : "") + digits.substr(i, 2);
  return dashed;
}

// The first of a comma-separated list.
std::string First(const std::string& list) {
  return list.substr(0, list.find(','));
}

std::string AdapterReport(int index, const std::string& adapter, const std::string& tcp) {
  const std::string address = Text(tcp, "IPAddress");
  const bool dhcp = address.empty() || address == "0.0.0.0";
  std::string report = std::to_string(index) + " Ethernet adapter :\r\n\r\n";
  report += Line("Description . . . . . . . .", Text(adapter, "DriverDesc"));
  report += Line("Physical Address. . . . . .", PhysicalAddress(Text(adapter, "NetworkAddress")));
  report += Line("DHCP Enabled. . . . . . . .", dhcp ? "Yes" : "No");
  report += Line("IP Address. . . . . . . . .", dhcp ? "0.0.0.0" : address);
  report += Line("Subnet Mask . . . . . . . .", dhcp ? "0.0.0.0" : Text(tcp, "IPMask"));
  report += Line("Default Gateway . . . . . .", First(Text(tcp, "DefaultGateway")));
  report += Line("DHCP Server . . . . . . . .", dhcp ? "255.255.255.255" : "");
  report += Line("Primary WINS Server . . . .", "");
  report += Line("Secondary WINS Server . . .", "");
  report += Line("Lease Obtained. . . . . . .", "");
  report += Line("Lease Expires . . . . . . .", "");
  return report + "\r\n";
}

std::string Report() {
  std::string host = Text(kTcpParameters, "HostName");
  if (host.empty())
    host = win::MachineComputerName();
  std::string report = "\r\nWindows IP Configuration\r\n\r\n";
  report += Line("Host Name . . . . . . . . .", host);
  report += Line("DNS Servers . . . . . . . .", First(Text(kTcpParameters, "NameServer")));
  report += Line("Node Type . . . . . . . . .", "Broadcast");
  report += Line("NetBIOS Scope ID. . . . . .", "");
  report += Line("IP Routing Enabled. . . . .", "No");
  report += Line("WINS Proxy Enabled. . . . .", "No");
  report += Line("NetBIOS Resolution Uses DNS", "No");
  report += "\r\n";
  int index = 0;
  for (const auto& instance : win::ReadRegistrySubkeys(win::HKEY_LOCAL_MACHINE, kNetClass)) {
    const std::string adapter = std::string(kNetClass) + "\\" + instance;
    const std::string bindings = adapter + "\\Bindings";
    for (const auto& [name, data] :
         win::ReadRegistryValues(win::HKEY_LOCAL_MACHINE, bindings.c_str())) {
      if (name.size() <= kTcpBindingLength ||
          !IsWord(name.substr(0, kTcpBindingLength), kTcpBinding))
        continue;
      const std::string tcp = std::string(kNetTransClass) + "\\" + name.substr(kTcpBindingLength);
      report += AdapterReport(index++, adapter, tcp);
      break;
    }
  }
  return report;
}

bool WriteReport(const std::string& file, const std::string& report) {
  win::HANDLE handle = win::CreateFile(file.c_str(), win::GENERIC_WRITE, 0, nullptr,
                                       win::CREATE_ALWAYS, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == win::INVALID_HANDLE_VALUE)
    return false;
  win::DWORD written = 0;
  const bool done = win::WriteFile(handle, report.data(), static_cast<win::DWORD>(report.size()),
                                   &written, nullptr) &&
                    written == report.size();
  win::CloseHandle(handle);
  return done;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv, argv + argc);
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (IsWord(words[i], "/BATCH"))
      return WriteReport(words[i + 1], Report()) ? 0 : 1;
  }
  std::fprintf(stderr, "winipcfg: only the batch form is provided: /ALL /BATCH FILE\n");
  return 1;
}
