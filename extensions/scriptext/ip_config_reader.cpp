/*
 * Collects the network adapters' settings by running WinIpCfg.exe and turning its text report into
 * KYVIP.ini in the Windows folder. The constructor fixes the paths, Run starts the program and
 * waits, and Parse cuts the report into lines for ParseLine. The current section and the adapter
 * count live in the object, because a line belongs to the adapter whose description came before
 * it.
 */
#include "extensions/scriptext/ip_config_reader.h"

#include "extensions/common/script_export.h"
#include "extensions/scriptext/open_file.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/paths.h"
#include "platform/win/process.h"
#include "platform/win/profile.h"
#include "platform/win/system_info.h"
#include "platform/win/waitable.h"

namespace extension {
namespace {

constexpr win::DWORD kProgramWaitMs = 60000;

// The report's names in the order they are tested; the last ones are recognised but not kept.
struct ReportKey {
  const char* name;
  bool written;
};
// Description has to stay first: ParseLine takes the first entry as the start of a new adapter.
constexpr ReportKey kReportKeys[] = {
    {"Description", true},           {"Physical Address", true},
    {"DHCP Enabled", true},          {"IP Address", true},
    {"Subnet Mask", true},           {"Default Gateway", true},
    {"DHCP Server", true},           {"Primary WINS Server", true},
    {"Secondary WINS Server", true}, {"Host Name", false},
    {"DNS Servers", false},          {"Node Type", false},
    {"NetBIOS Scope ID", false},     {"IP Routing Enabled", false},
    {"WINS Proxy Enabled", false},   {"NetBIOS Resolution Uses DNS", false},
    {"Lease Obtained", false},       {"Lease Expires", false}};

// The text after the line's first ":" up to the next one, leading blanks kept.
std::string ValueOf(const std::string& line) {
  // A second colon ends the value, so "A: b: c" gives " b".
  const size_t colon = line.find(':');
  if (colon == std::string::npos)
    return "";
  const size_t end = line.find(':', colon + 1);
  return line.substr(colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1);
}

}  // namespace

IpConfigReader::IpConfigReader() {
  char folder[win::MAX_PATH] = {};
  const win::UINT length = win::GetWindowsDirectory(folder, sizeof folder);
  // A length of 0 is a failure, and one not below the buffer's size means the path did not fit.
  // Either way the folder stays empty and Run refuses to start.
  if (length > 0 && length < sizeof folder)
    windows_folder_ = folder;
  ini_path_ = windows_folder_ + "\\KYVIP.ini";
}

bool IpConfigReader::Run() {
  char report[win::MAX_PATH] = {};
  if (windows_folder_.empty() ||
      win::GetTempFileName(windows_folder_.c_str(), "ipi", 0, report) == 0)
    return false;
  // GetTempFileName also creates the file; only its unused name is wanted, for the program to
  // write to.
  win::DeleteFile(report);
  const std::string program = windows_folder_ + "\\WinIpCfg.exe";
  std::string command_line = std::string(" /ALL /BATCH ") + report;
  win::STARTUPINFO startup{};
  startup.cb = sizeof startup;
  win::PROCESS_INFORMATION started{};
  if (!win::CreateProcess(program.c_str(), command_line.data(), nullptr, nullptr, win::FALSE, 0,
                          nullptr, windows_folder_.c_str(), &startup, &started))
    return false;
  // A program that hangs is ended rather than waited for for ever.
  const bool ended =
      win::WaitForSingleObject(started.hProcess, kProgramWaitMs) == win::WAIT_OBJECT_0;
  if (!ended)
    win::TerminateProcess(started.hProcess, 1);
  win::CloseHandle(started.hThread);
  win::CloseHandle(started.hProcess);
  if (!ended) {
    // A report cut short is dropped unread, so the ini file of an earlier run stays as it was.
    win::DeleteFile(report);
    return false;
  }
  Parse(report);
  return true;
}

void IpConfigReader::Parse(const std::string& report_path) {
  // The old file goes first, or sections of adapters that no longer exist would remain among the
  // new ones.
  win::DeleteFile(ini_path_.c_str());
  std::string text;
  {
    OpenFile report(report_path, win::GENERIC_READ, win::OPEN_EXISTING);
    if (!report.IsOpen())
      return;
    // The block closes the report before it is deleted below, since Windows does not delete a file
    // that is open without delete sharing.
    text = report.ReadAll();
  }
  size_t start = 0;
  while (start < text.size()) {
    // Lines are cut at "\r", so the next one starts with "\n"; that does no harm because names are
    // searched for anywhere in the line.
    size_t end = text.find('\r', start);
    if (end == std::string::npos)
      end = text.size();
    ParseLine(text.substr(start, end - start));
    start = end + 1;
  }
  win::DeleteFile(report_path.c_str());
}

void IpConfigReader::ParseLine(const std::string& line) {
  for (const ReportKey& key : kReportKeys) {
    if (line.find(key.name) == std::string::npos)
      continue;
    // Each description opens the next numbered section, and the lines after it go there. Lines
    // before the first description have no section and are not written.
    if (key.name == kReportKeys[0].name)
      section_ = "Adapter " + std::to_string(adapters_++);
    if (key.written && !section_.empty())
      win::WritePrivateProfileString(section_.c_str(), key.name, ValueOf(line).c_str(),
                                     ini_path_.c_str());
  }
}

}  // namespace extension

// A 1 means that the program ran and ended in time, not that any adapter was found.
KYV_SCRIPT_EXPORT int WinIpConfig(const char*) {
  return extension::IpConfigReader().Run() ? 1 : 0;
}
