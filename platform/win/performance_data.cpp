#include "platform/win/performance_data.h"

#include <cctype>
#include <cstring>
#include <string>

#include "platform/machine/performance_counters.h"
#include "platform/win/codepage.h"
#include "platform/win/machine_info.h"
#include "platform/win/perf_data.h"
#include "platform/win/process_table.h"
#include "platform/win/system_time.h"

namespace win {
namespace {

constexpr std::size_t kAlignment = 8;
constexpr LONGLONG kHundredNanosecondsPerSecond = 10000000;

// The counters of a process, in the order of their data in its counter block.
struct ProcessCounter {
  DWORD index;
  DWORD type;
  DWORD size;
};
constexpr ProcessCounter kProcessCounters[] = {
    {machine::kProcessorTimeCounter, PERF_100NSEC_TIMER, 8},
    {machine::kIdProcessCounter, PERF_COUNTER_RAWCOUNT, 4},
    {machine::kCreatingProcessIdCounter, PERF_COUNTER_RAWCOUNT, 4},
    {machine::kThreadCountCounter, PERF_COUNTER_RAWCOUNT, 4},
};
// Counter data follows the block's own length field, aligned for the 8-byte timer.
constexpr DWORD kFirstCounterOffset = 8;

struct ProcessInstance {
  std::u16string name;
  DWORD id = 0;
  DWORD parent = 0;
  DWORD threads = 0;
};

// The raw count of a 4-byte counter; the processor time is not kept and reads 0.
DWORD CounterValue(DWORD index, const ProcessInstance& instance) {
  switch (index) {
    case machine::kIdProcessCounter:
      return instance.id;
    case machine::kCreatingProcessIdCounter:
      return instance.parent;
    case machine::kThreadCountCounter:
      return instance.threads;
    default:
      return 0;
  }
}

std::size_t Aligned(std::size_t size) {
  return (size + kAlignment - 1) / kAlignment * kAlignment;
}

template <class Record>
void Patch(std::vector<BYTE>& out, std::size_t offset, const Record& record) {
  std::memcpy(out.data() + offset, &record, sizeof record);
}

template <class Record>
void Append(std::vector<BYTE>& out, const Record& record) {
  const std::size_t offset = out.size();
  out.resize(offset + sizeof record);
  Patch(out, offset, record);
}

void AppendName(std::vector<BYTE>& out, const std::u16string& name) {
  for (char16_t c : name) {
    out.push_back(static_cast<BYTE>(c & 0xFF));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
  out.insert(out.end(), {0, 0});
  out.resize(Aligned(out.size()), 0);
}

// The instance name of a program: its file name without ".exe". NT 4 and Windows 2000 keep only
// the first 15 characters of the file name, so a long name loses its extension with the rest.
std::u16string InstanceName(std::string_view image, bool short_names) {
  std::string_view file = image.substr(image.find_last_of('\\') + 1);
  if (short_names && file.size() > 15)
    file = file.substr(0, 15);
  std::string name(file);
  if (name.size() >= 4) {
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".exe")
      name.resize(name.size() - 4);
  }
  return AnsiToWide(name);
}

// Whether the value name asks for the "Process" object.
bool AsksForProcesses(std::string_view value_name) {
  std::string text(value_name);
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (text == "global")
    return true;
  const std::string wanted = std::to_string(machine::kProcessObject);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos)
      end = text.size();
    if (text.compare(start, end - start, wanted) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

std::vector<ProcessInstance> ProcessInstances(bool short_names) {
  // The idle process and the total of all processes carry the id 0, as on Windows.
  std::vector<ProcessInstance> instances{{u"Idle", 0, 0, 1}};
  for (const auto& process : RunningProcesses()) {
    instances.push_back({InstanceName(process.image, short_names),
                         static_cast<DWORD>(process.process.pid),
                         static_cast<DWORD>(process.parent), process.threads});
  }
  instances.push_back({u"_Total", 0, 0, 0});
  return instances;
}

void AppendProcessObject(std::vector<BYTE>& out, LONGLONG now) {
  const MachineVersion version = ReadMachineVersion();
  const bool short_names = version.major == 4 || (version.major == 5 && version.minor == 0);
  const auto instances = ProcessInstances(short_names);
  const std::size_t start = out.size();
  PERF_OBJECT_TYPE object{};
  object.DefinitionLength = static_cast<DWORD>(
      sizeof(PERF_OBJECT_TYPE) + std::size(kProcessCounters) * sizeof(PERF_COUNTER_DEFINITION));
  object.HeaderLength = sizeof(PERF_OBJECT_TYPE);
  object.ObjectNameTitleIndex = machine::kProcessObject;
  object.ObjectHelpTitleIndex = machine::kProcessObject + 1;
  object.DetailLevel = PERF_DETAIL_NOVICE;
  object.NumCounters = static_cast<DWORD>(std::size(kProcessCounters));
  object.NumInstances = static_cast<LONG>(instances.size());
  object.PerfTime.QuadPart = now;
  object.PerfFreq.QuadPart = kHundredNanosecondsPerSecond;
  Append(out, object);

  DWORD offset = kFirstCounterOffset;
  for (const auto& counter : kProcessCounters) {
    PERF_COUNTER_DEFINITION definition{};
    definition.ByteLength = sizeof definition;
    definition.CounterNameTitleIndex = counter.index;
    definition.CounterHelpTitleIndex = counter.index + 1;
    definition.DetailLevel = PERF_DETAIL_NOVICE;
    definition.CounterType = counter.type;
    definition.CounterSize = counter.size;
    definition.CounterOffset = offset;
    offset += counter.size;
    Append(out, definition);
  }
  const DWORD block_length = static_cast<DWORD>(Aligned(offset));

  for (const auto& instance : instances) {
    PERF_INSTANCE_DEFINITION definition{};
    definition.UniqueID = PERF_NO_UNIQUE_ID;
    definition.NameOffset = sizeof definition;
    definition.NameLength = static_cast<DWORD>((instance.name.size() + 1) * 2);
    definition.ByteLength = static_cast<DWORD>(Aligned(sizeof definition + definition.NameLength));
    Append(out, definition);
    AppendName(out, instance.name);
    const std::size_t block = out.size();
    out.resize(block + block_length, 0);
    Patch(out, block, PERF_COUNTER_BLOCK{block_length});
    DWORD at = kFirstCounterOffset;
    for (const auto& counter : kProcessCounters) {
      if (counter.size == sizeof(DWORD))
        Patch(out, block + at, CounterValue(counter.index, instance));
      at += counter.size;
    }
  }
  object.TotalByteLength = static_cast<DWORD>(out.size() - start);
  Patch(out, start, object);
}

}  // namespace

std::vector<BYTE> PerformanceDataBlock(std::string_view value_name) {
  FILETIME time{};
  GetSystemTimeAsFileTime(&time);
  const LONGLONG now = static_cast<LONGLONG>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) |
                                             time.dwLowDateTime);
  PERF_DATA_BLOCK header{};
  std::memcpy(header.Signature, u"PERF", sizeof header.Signature);
  header.LittleEndian = 1;
  header.Version = 1;
  header.Revision = 1;
  header.DefaultObject = static_cast<LONG>(machine::kProcessObject);
  GetSystemTime(&header.SystemTime);
  header.PerfTime.QuadPart = now;
  header.PerfFreq.QuadPart = kHundredNanosecondsPerSecond;
  header.PerfTime100nSec.QuadPart = now;

  std::vector<BYTE> out;
  Append(out, header);
  const std::u16string computer = AnsiToWide(MachineComputerName());
  header.SystemNameOffset = static_cast<DWORD>(out.size());
  header.SystemNameLength = static_cast<DWORD>((computer.size() + 1) * 2);
  AppendName(out, computer);
  header.HeaderLength = static_cast<DWORD>(out.size());
  if (AsksForProcesses(value_name)) {
    AppendProcessObject(out, now);
    header.NumObjectTypes = 1;
  }
  header.TotalByteLength = static_cast<DWORD>(out.size());
  Patch(out, 0, header);
  return out;
}

}  // namespace win
