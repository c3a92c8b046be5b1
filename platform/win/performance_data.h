// The performance data RegQueryValueEx answers for HKEY_PERFORMANCE_DATA on an NT machine: the
// "Process" object with one instance per running program of the machine. Internal.
#ifndef PLATFORM_WIN_PERFORMANCE_DATA_H_
#define PLATFORM_WIN_PERFORMANCE_DATA_H_

#include <string_view>
#include <vector>

#include "platform/win/types.h"

namespace win {

// The block for a value name: "Global", or object indexes separated by blanks ("230 232");
// objects this machine does not report are left out, so "Costly" gives a block without objects.
std::vector<BYTE> PerformanceDataBlock(std::string_view value_name);

}  // namespace win

#endif  // PLATFORM_WIN_PERFORMANCE_DATA_H_
