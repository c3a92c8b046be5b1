/*
 * Keeps a log in which each test program adds one line of fields parted by "|", and lets a test
 * pause those programs through named events. Writing goes through the machine's own file calls,
 * while reading opens a host path with the standard library. A program appends its record first
 * and asks to be held afterwards, so a test that sees the running event can already read the
 * record.
 */
#include "deploy/shell/testing/record_file.h"

#include <fstream>
#include <sstream>

#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/paths.h"
#include "platform/win/process.h"
#include "platform/win/registry.h"
#include "platform/win/sync.h"
#include "platform/win/types.h"
#include "platform/win/waitable.h"

namespace extractorshell_testing {

std::vector<std::vector<std::string>> ReadRecords(const std::filesystem::path& record_file) {
  std::vector<std::vector<std::string>> records;
  std::ifstream in(record_file, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    // Lines end in CR LF and the stream is binary, so the CR would otherwise stay on the last
    // field.
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, '|');)
      fields.push_back(field);
    records.push_back(fields);
  }
  return records;
}

std::string RunOnceValue(const std::string& name) {
  win::HKEY key = nullptr;
  if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE,
                        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce", 0,
                        win::KEY_QUERY_VALUE, &key) != win::ERROR_SUCCESS)
    return "-";
  char value[2048] = {};
  // The byte held back keeps the zeroed array terminated; a value that does not fit reads as "-".
  win::DWORD size = sizeof value - 1;
  const bool found =
      win::RegQueryValueEx(key, name.c_str(), nullptr, nullptr, reinterpret_cast<win::BYTE*>(value),
                           &size) == win::ERROR_SUCCESS;
  win::RegCloseKey(key);
  return found ? std::string(value) : std::string("-");
}

void AppendRecord(const std::string& who) {
  char folder[win::MAX_PATH] = {};
  win::GetCurrentDirectory(win::MAX_PATH, folder);
  const std::string line =
      who + "|" + win::GetCommandLine() + "|" + folder + "|" + RunOnceValue("PickupSFX") + "\r\n";
  win::HANDLE file = win::CreateFile(kRecordFile, win::GENERIC_WRITE, win::FILE_SHARE_READ, nullptr,
                                     win::OPEN_ALWAYS, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == win::INVALID_HANDLE_VALUE)
    return;
  // An existing file opens at position 0, so without this the earlier records would be
  // overwritten.
  win::SetFilePointer(file, 0, nullptr, win::FILE_END);
  win::DWORD written = 0;
  win::WriteFile(file, line.data(), static_cast<win::DWORD>(line.size()), &written, nullptr);
  win::CloseHandle(file);
}

void HoldIfAsked(const std::string& who) {
  if (win::HANDLE running =
          win::OpenEvent(win::EVENT_MODIFY_STATE, win::FALSE, (who + "Running").c_str())) {
    win::SetEvent(running);
    win::CloseHandle(running);
  }
  // A missing event yields null, so a program runs straight through when no test made one.
  if (win::HANDLE hold = win::OpenEvent(win::SYNCHRONIZE, win::FALSE, (who + "Hold").c_str())) {
    win::WaitForSingleObject(hold, 60000);
    win::CloseHandle(hold);
  }
}

}  // namespace extractorshell_testing
