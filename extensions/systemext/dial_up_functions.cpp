// Windows 9x dial-up adapters: the free instance numbers the network bindings of a new adapter
// take, and whether a binding is TCP/IP's.
#include <cstdio>
#include <string>

#include "extensions/common/result_channel.h"
#include "extensions/common/script_export.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"

namespace {

// Also the largest number that fits the four digits of an instance name.
constexpr int kLastInstance = 9999;

// A number counts as taken when its key opens for reading; the handle is closed at once, as only
// that fact is needed.
bool InstanceExists(const std::string& prefix, int number) {
  char instance[8];
  std::snprintf(instance, sizeof instance, "%04d", number);
  const std::string path = prefix + instance;
  win::HKEY key = nullptr;
  if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, path.c_str(), 0, win::KEY_READ, &key) !=
      win::ERROR_SUCCESS)
    return false;
  win::RegCloseKey(key);
  return true;
}

// One search for the first free number below a key; "VServer2" starts once "VServer" is done.
struct Search {
  const char* value;
  const char* prefix;
  // The number tried last, which is the free one once done is set.
  int number = 0;
  bool done = false;
};

}  // namespace

KYV_SCRIPT_EXPORT int AddDialUp9x(const char*) {
  Search searches[] = {{"TCP", "Enum\\Network\\MSTCP\\"},
                       {"VRedir", "Enum\\Network\\VRedir\\"},
                       {"VServer", "Enum\\Network\\VServer\\"},
                       {"VServer2", "Enum\\Network\\VServer\\"},
                       {"NetTrans", "System\\CurrentControlSet\\Services\\Class\\NetTrans\\"}};
  // These references go by position, so the order of the table above must not change without them.
  Search& first_server = searches[2];
  Search& second_server = searches[3];
  for (int number = 0; number <= kLastInstance; ++number) {
    // Read before the inner loop, so that "VServer2" starts one number after the one "VServer"
    // took. Both look below the same key and would otherwise accept the same number: with 0000 and
    // 0001 taken, "VServer" gets 0002 and "VServer2" first tries 0003.
    const bool server_found = first_server.done;
    bool all_done = true;
    for (Search& search : searches) {
      if (search.done || (&search == &second_server && !server_found)) {
        // A search still waiting for its turn is not done, which keeps the outer loop running for
        // it.
        all_done = all_done && search.done;
        continue;
      }
      search.number = number;
      search.done = !InstanceExists(search.prefix, number);
      all_done = all_done && search.done;
    }
    if (all_done)
      break;
  }
  for (const Search& search : searches) {
    char instance[8];
    std::snprintf(instance, sizeof instance, "%04d", search.number);
    extension::WriteResult("DialUp", search.value, instance);
  }
  return 0;
}

KYV_SCRIPT_EXPORT int isBindingMSTCP(const char* binding) {
  // Searching backwards from position 0 can match only at the start, so this is a case-sensitive
  // prefix test; null counts as no match.
  const bool tcp = binding && std::string(binding).rfind("MSTCP", 0) == 0;
  extension::WriteResult("DialUp", "TCPBinding", tcp ? "true" : "false");
  return 0;
}
