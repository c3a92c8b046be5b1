#include "platform/machine/process_key.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace machine {
namespace {

bool ReadProcessStat(std::int32_t pid, char* state, std::uint64_t* start_time) {
  // One line; read through the stream, which turns the read error of a process that is ending
  // (ESRCH) into a failed read instead of an exception.
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(file, text))
    return false;
  auto close = text.rfind(')');
  if (close == std::string::npos)
    return false;
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  fields >> *state;
  // Fields 4 to 21 come between the state and the start time (field 22).
  for (int i = 4; i <= 21; ++i)
    fields >> field;
  fields >> *start_time;
  return !fields.fail();
}

}  // namespace

ProcessKey CurrentProcessKey() {
  static const ProcessKey key = LookupProcessKey(static_cast<std::int32_t>(getpid()));
  return key;
}

ProcessKey LookupProcessKey(std::int32_t pid, bool include_ended) {
  char state = 0;
  std::uint64_t start_time = 0;
  if (pid <= 0 || !ReadProcessStat(pid, &state, &start_time))
    return {};
  if (!include_ended && (state == 'Z' || state == 'X'))
    return {};
  return {pid, start_time};
}

bool IsProcessAlive(const ProcessKey& key) {
  if (key.pid == 0)
    return false;
  if (key == CurrentProcessKey())
    return true;
  return LookupProcessKey(key.pid) == key;
}

}  // namespace machine
