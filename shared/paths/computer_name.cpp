#include "shared/paths/computer_name.h"

#include <vector>

#include "platform/win/system_info.h"

std::string GetComputerNameText() {
  std::vector<char> buffer(16);
  win::DWORD size = static_cast<win::DWORD>(buffer.size());
  if (win::GetComputerName(buffer.data(), &size))
    return buffer.data();
  buffer.assign(size + 1, '\0');
  size = static_cast<win::DWORD>(buffer.size());
  return win::GetComputerName(buffer.data(), &size) ? std::string(buffer.data()) : std::string();
}
