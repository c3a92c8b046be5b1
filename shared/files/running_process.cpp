#include "shared/files/running_process.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/win/codepage.h"
#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/library.h"
#include "platform/win/message.h"
#include "platform/win/perf_data.h"
#include "platform/win/process.h"
#include "platform/win/registry.h"
#include "platform/win/system_info.h"
#include "platform/win/token.h"
#include "platform/win/toolhelp.h"
#include "platform/win/window.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"
#include "shared/time/system_information.h"

namespace {

using SnapshotFunction = win::HANDLE (*)(win::DWORD, win::DWORD);
using WalkFunction = win::BOOL (*)(win::HANDLE, win::PROCESSENTRY32*);

bool NamesEqual(const std::string& a, const std::string& b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// NT 4 and Windows 2000 keep only 15 characters of a program's name.
bool IsOldNT(win::DWORD version) {
  const win::DWORD major = version & 0xFF;
  const win::DWORD minor = (version >> 8) & 0xFF;
  return (version >> 16) == win::VER_PLATFORM_WIN32_NT &&
         (major == 4 || (major == 5 && minor == 0));
}
constexpr char kPerflibKey[] = "software\\microsoft\\windows nt\\currentversion\\perflib";
constexpr win::DWORD kEnglishLanguage = 9;
constexpr win::DWORD kFirstBufferSize = 51200;
constexpr win::DWORD kBufferGrowth = 25600;
constexpr int kMaxInstances = 255;

// The indexes of the "Process" object and its "ID Process" counter among the English counter
// names (index and name texts in turn); nothing when either is missing.
std::optional<std::pair<std::string, win::DWORD>> ProcessCounterIndexes() {
  char name[96];
  std::snprintf(name, sizeof name, "%s\\%03x", kPerflibKey, kEnglishLanguage);
  RegistryKey perflib(win::HKEY_LOCAL_MACHINE);
  RegistryKey english(perflib, name);
  if (!english.Open(win::KEY_READ))
    return std::nullopt;
  auto counters = english.FindValue("Counters");
  if (!counters.IsValid() || !counters->HasData())
    return std::nullopt;
  const char* data = reinterpret_cast<const char*>(counters->GetData());
  const std::size_t size = counters->GetSize();
  std::vector<std::string> texts;
  for (std::size_t at = 0; at < size;) {
    std::size_t length = strnlen(data + at, size - at);
    if (length == 0)
      break;
    texts.emplace_back(data + at, length);
    at += length + 1;
  }
  std::optional<std::string> object;
  std::optional<win::DWORD> counter;
  for (std::size_t i = 0; i + 1 < texts.size(); i += 2) {
    if (NamesEqual(texts[i + 1], "process"))
      object = texts[i];
    else if (NamesEqual(texts[i + 1], "id process"))
      counter = static_cast<win::DWORD>(std::strtoul(texts[i].c_str(), nullptr, 10));
  }
  if (!object || !counter)
    return std::nullopt;
  return std::make_pair(*object, *counter);
}

// The performance data of `object`, or nothing when the answer is not a performance data block.
std::optional<std::vector<win::BYTE>> QueryPerformanceData(const std::string& object) {
  std::vector<win::BYTE> data(kFirstBufferSize);
  for (;;) {
    win::DWORD size = static_cast<win::DWORD>(data.size());
    win::DWORD type = 0;
    win::LONG result = win::RegQueryValueEx(win::HKEY_PERFORMANCE_DATA, object.c_str(), nullptr,
                                            &type, data.data(), &size);
    if (result == win::ERROR_MORE_DATA) {
      data.resize(data.size() + kBufferGrowth);
      continue;
    }
    if (result != win::ERROR_SUCCESS || size < sizeof(win::PERF_DATA_BLOCK) || size > data.size())
      return std::nullopt;
    data.resize(size);
    if (std::memcmp(data.data(), u"PERF", 8) != 0)
      return std::nullopt;
    return data;
  }
}

// Reads a record at `offset` of `data`; false when it does not fit.
template <class Record>
bool ReadAt(const std::vector<win::BYTE>& data, std::size_t offset, Record* record) {
  if (offset > data.size() || data.size() - offset < sizeof(Record))
    return false;
  std::memcpy(record, data.data() + offset, sizeof(Record));
  return true;
}

void EnableDebugPrivilege() {
  win::HANDLE token = nullptr;
  if (!win::OpenProcessToken(win::GetCurrentProcess(),
                             win::TOKEN_ADJUST_PRIVILEGES | win::TOKEN_QUERY, &token))
    return;
  win::TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = win::SE_PRIVILEGE_ENABLED;
  if (win::LookupPrivilegeValue(nullptr, "SeDebugPrivilege", &privileges.Privileges[0].Luid))
    win::AdjustTokenPrivileges(token, win::FALSE, &privileges, 0, nullptr, nullptr);
  win::CloseHandle(token);
}

struct WindowSearch {
  win::DWORD process_id;
  std::vector<win::HWND>* windows;
};

win::BOOL CollectWindow(win::HWND window, win::LPARAM parameter) {
  auto* search = reinterpret_cast<WindowSearch*>(parameter);
  win::DWORD owner = 0;
  win::GetWindowThreadProcessId(window, &owner);
  if (owner == search->process_id)
    search->windows->push_back(window);
  return win::TRUE;
}

}  // namespace

RunningProcess::RunningProcess(win::DWORD process_id) {
  Open(process_id);
  if (found_)
    CollectWindows();
}

RunningProcess::RunningProcess(const std::string& executable_name) : name_(executable_name) {
  FindByName(executable_name);
  if (found_)
    CollectWindows();
}

RunningProcess::~RunningProcess() {
  if (process_)
    win::CloseHandle(process_);
}

void RunningProcess::Open(win::DWORD process_id) {
  process_id_ = static_cast<std::int32_t>(process_id);
  process_ = win::OpenProcess(win::PROCESS_QUERY_INFORMATION | win::PROCESS_TERMINATE, win::FALSE,
                              process_id);
  found_ = process_ != nullptr;
}

void RunningProcess::FindByName(std::string name) {
  const win::DWORD version = SystemInformation::Instance().GetVersionWord();
  const bool old_nt = IsOldNT(version);
  if (old_nt && name.size() > 15)
    name.resize(15);
  switch (version >> 16) {
    case win::VER_PLATFORM_WIN32_WINDOWS:
      FindThroughToolHelp(name);
      break;
    case win::VER_PLATFORM_WIN32_NT:
      EnableDebugPrivilege();
      FindThroughPerformanceData(name, old_nt);
      break;
    default:
      break;
  }
}

void RunningProcess::Found(win::DWORD process_id) {
  if (process_id == 0) {
    process_id_ = -2;
    found_ = true;
  } else {
    Open(process_id);
  }
}

void RunningProcess::FindThroughToolHelp(const std::string& name) {
  win::HMODULE kernel = win::GetModuleHandle("KERNEL32.DLL");
  auto snapshot_function =
      reinterpret_cast<SnapshotFunction>(win::GetProcAddress(kernel, "CreateToolhelp32Snapshot"));
  auto first = reinterpret_cast<WalkFunction>(win::GetProcAddress(kernel, "Process32First"));
  auto next = reinterpret_cast<WalkFunction>(win::GetProcAddress(kernel, "Process32Next"));
  if (!snapshot_function || !first || !next)
    return;
  win::HANDLE snapshot = snapshot_function(win::TH32CS_SNAPPROCESS, 0);
  if (!snapshot || snapshot == win::INVALID_HANDLE_VALUE)
    return;
  win::PROCESSENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (bool more = first(snapshot, &entry); more; more = next(snapshot, &entry)) {
    std::string path = entry.szExeFile;
    if (NamesEqual(path.substr(path.find_last_of('\\') + 1), name)) {
      Found(entry.th32ProcessID);
      break;
    }
  }
  win::CloseHandle(snapshot);
}

// The "Process" object of the performance data lists every running program by its name without
// ".exe"; its "ID Process" counter holds the process id.
void RunningProcess::FindThroughPerformanceData(const std::string& name, bool old_nt) {
  auto indexes = ProcessCounterIndexes();
  if (!indexes)
    return;
  auto data = QueryPerformanceData(indexes->first);
  win::RegCloseKey(win::HKEY_PERFORMANCE_DATA);
  win::PERF_DATA_BLOCK header{};
  win::PERF_OBJECT_TYPE object{};
  if (!data || !ReadAt(*data, 0, &header) || header.NumObjectTypes == 0 ||
      !ReadAt(*data, header.HeaderLength, &object))
    return;
  const std::size_t object_start = header.HeaderLength;
  std::optional<win::DWORD> id_offset;
  for (win::DWORD i = 0; i < object.NumCounters && !id_offset; ++i) {
    win::PERF_COUNTER_DEFINITION counter{};
    if (!ReadAt(*data, object_start + object.HeaderLength + std::size_t{i} * sizeof counter,
                &counter))
      return;
    if (counter.CounterNameTitleIndex == indexes->second)
      id_offset = counter.CounterOffset;
  }
  if (!id_offset)
    return;
  std::size_t at = object_start + object.DefinitionLength;
  const int count = std::min(static_cast<int>(object.NumInstances), kMaxInstances);
  for (int i = 0; i < count; ++i) {
    win::PERF_INSTANCE_DEFINITION instance{};
    win::PERF_COUNTER_BLOCK counters{};
    if (!ReadAt(*data, at, &instance) || instance.NameOffset > instance.ByteLength ||
        instance.ByteLength - instance.NameOffset < instance.NameLength ||
        !ReadAt(*data, at + instance.ByteLength, &counters))
      return;
    std::u16string wide;
    for (win::DWORD c = 0; c + 1 < instance.NameLength; c += 2) {
      const win::BYTE* bytes = data->data() + at + instance.NameOffset + c;
      if (bytes[0] == 0 && bytes[1] == 0)
        break;
      wide.push_back(static_cast<char16_t>(bytes[0] | (bytes[1] << 8)));
    }
    std::string instance_name = win::WideToAnsi(wide).value_or("unknown");
    if (!old_nt || instance_name.size() <= 11)
      instance_name += ".exe";
    if (NamesEqual(instance_name, name)) {
      win::DWORD process_id = 0;
      if (*id_offset > counters.ByteLength ||
          counters.ByteLength - *id_offset < sizeof process_id ||
          !ReadAt(*data, at + instance.ByteLength + *id_offset, &process_id))
        return;
      Found(process_id);
      return;
    }
    at += std::size_t{instance.ByteLength} + counters.ByteLength;
  }
}

void RunningProcess::CollectWindows() {
  windows_.clear();
  WindowSearch search{static_cast<win::DWORD>(process_id_), &windows_};
  win::EnumWindows(CollectWindow, reinterpret_cast<win::LPARAM>(&search));
}

bool RunningProcess::IsRunning() {
  win::DWORD code = 0;
  return process_ && win::GetExitCodeProcess(process_, &code) && code == win::STILL_ACTIVE;
}

win::DWORD RunningProcess::GetExitCode() {
  win::DWORD code = 0;
  if (!process_ || !win::GetExitCodeProcess(process_, &code))
    return 0;
  return code;
}

bool RunningProcess::Close(int flags, const Observer& observer) {
  if (!CloseWindows(flags, observer))
    return false;
  // A program that ended by itself on the end of the session is closed too: ending it fails
  // only because it is already gone.
  return win::TerminateProcess(process_, 1) != 0 || (process_ && !IsRunning());
}

bool RunningProcess::CloseWindows(int flags, const Observer& observer) {
  win::LPARAM lparam = (flags & kLogOff) ? win::ENDSESSION_LOGOFF : 0;
  bool agreed = true;
  std::vector<win::HWND> asked;
  for (win::HWND window : windows_) {
    if (!win::IsWindow(window))
      continue;
    if (observer)
      observer(window, 0, false);
    win::LRESULT answer = win::SendMessage(window, win::WM_QUERYENDSESSION, 0, lparam);
    if (observer)
      observer(window, answer, true);
    asked.push_back(window);
    if (answer == 0 && !(flags & kContinueOnRefusal)) {
      agreed = false;
      break;
    }
  }
  for (win::HWND window : asked) {
    if (!win::IsWindow(window))
      continue;
    win::SendMessage(window, win::WM_ENDSESSION, agreed ? win::TRUE : win::FALSE, lparam);
    if (agreed && (flags & kCloseAfterEnd))
      win::SendMessage(window, win::WM_CLOSE, 0, 0);
  }
  if (!agreed)
    win::SetLastError(win::ERROR_BUSY);
  return agreed;
}
