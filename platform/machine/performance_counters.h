// The English names of the performance objects and counters a machine reports, under the indexes
// Windows gives them. NT machines keep them as the "Counters" value of
// "SOFTWARE\Microsoft\Windows NT\CurrentVersion\Perflib\009": index and name texts in turn.
#ifndef PLATFORM_MACHINE_PERFORMANCE_COUNTERS_H_
#define PLATFORM_MACHINE_PERFORMANCE_COUNTERS_H_

#include <cstdint>

namespace machine {

inline constexpr std::uint32_t kProcessorTimeCounter = 6;
inline constexpr std::uint32_t kProcessObject = 230;
inline constexpr std::uint32_t kThreadCountCounter = 680;
inline constexpr std::uint32_t kIdProcessCounter = 784;
inline constexpr std::uint32_t kCreatingProcessIdCounter = 1410;

struct CounterName {
  std::uint32_t index;
  const char* name;
};

// Every name the machine keeps, by index. The help text of each has the next index.
inline constexpr CounterName kCounterNames[] = {
    {1, "1847"},
    {2, "System"},
    {4, "Memory"},
    {kProcessorTimeCounter, "% Processor Time"},
    {kProcessObject, "Process"},
    {232, "Thread"},
    {238, "Processor"},
    {kThreadCountCounter, "Thread Count"},
    {kIdProcessCounter, "ID Process"},
    {kCreatingProcessIdCounter, "Creating Process ID"},
};

}  // namespace machine

#endif  // PLATFORM_MACHINE_PERFORMANCE_COUNTERS_H_
