// Shell icon numbers (indexes into the shell's icon library) translated between the numberings
// of Windows versions.
#include <cstdlib>
#include <string>

#include "extensions/common/result_channel.h"
#include "extensions/common/script_export.h"

namespace {

// Null and text without a leading number give 0, which both tables leave unchanged.
int Number(const char* argument) {
  return argument ? std::atoi(argument) : 0;
}

// Numbers up to 41 stay; 64 becomes 69 but 65 becomes 71, so 70 is never produced.
int From95To98Nt(int n) {
  if (n >= 42 && n <= 64)
    return n + 5;
  return n > 64 ? n + 6 : n;
}

// 50 and 79 leave the run of their neighbours: 49 gives 56, 50 gives 107, 51 gives 57, 78 gives 84
// and 79 gives 86. Numbers above 79 give 0.
int From98NtTo2000(int n) {
  if (n >= 47 && n <= 49)
    return n + 7;
  if (n == 50)
    return 107;
  if (n >= 51 && n <= 78)
    return n + 6;
  if (n == 79)
    return 86;
  return n > 79 ? 0 : n;
}

}  // namespace

KYV_SCRIPT_EXPORT int GetShellIcon95to98NT(const char* argument) {
  extension::WriteResult("KYVIcon", "New95", std::to_string(From95To98Nt(Number(argument))));
  return 0;
}

KYV_SCRIPT_EXPORT int GetShellIcon98NTto2k(const char* argument) {
  extension::WriteResult("KYVIcon", "New98NT", std::to_string(From98NtTo2000(Number(argument))));
  return 0;
}
