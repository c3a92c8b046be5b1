// Names and addresses: host names, dotted texts and byte order.
#include <bit>
#include <cstring>
#include <optional>
#include <string>

#include "platform/net/machine_network.h"
#include "platform/net/socket_errors.h"
#include "platform/net/winsock.h"
#include "platform/win/machine_info.h"

namespace win {
namespace {

// What gethostbyname hands out: one name, no aliases, one address.
struct HostRecord {
  std::string name;
  in_addr address{};
  char* address_list[2] = {};
  char* aliases[1] = {};
  hostent entry{};
};

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

}  // namespace

u_short htons(u_short value) {
  return kLittleEndian ? __builtin_bswap16(value) : value;
}
u_short ntohs(u_short value) {
  return htons(value);
}
u_long htonl(u_long value) {
  return kLittleEndian ? __builtin_bswap32(value) : value;
}
u_long ntohl(u_long value) {
  return htonl(value);
}

u_long inet_addr(const char* text) {
  if (!text)
    return INADDR_NONE;
  auto address = net::ParseDotted(text);
  return address ? htonl(*address) : INADDR_NONE;
}

char* inet_ntoa(in_addr address) {
  thread_local char text[16];
  std::string dotted = net::DottedText(ntohl(address.s_addr));
  std::memcpy(text, dotted.c_str(), dotted.size() + 1);
  return text;
}

hostent* gethostbyname(const char* name) {
  if (!name) {
    net::SetSocketError(WSAEFAULT);
    return nullptr;
  }
  std::optional<std::uint32_t> address = net::ParseDotted(name);
  if (!address)
    address = net::FindMachineByName(name);
  if (!address) {
    net::SetSocketError(WSAHOST_NOT_FOUND);
    return nullptr;
  }
  thread_local HostRecord record;
  record.name = name;
  record.address.s_addr = htonl(*address);
  record.address_list[0] = reinterpret_cast<char*>(&record.address);
  record.address_list[1] = nullptr;
  record.aliases[0] = nullptr;
  record.entry = {record.name.data(), record.aliases, AF_INET, sizeof(in_addr),
                  record.address_list};
  return &record.entry;
}

int gethostname(char* name, int length) {
  std::string computer = MachineComputerName();
  if (!name || length <= static_cast<int>(computer.size()))
    return net::Fail(WSAEFAULT);
  std::memcpy(name, computer.c_str(), computer.size() + 1);
  return 0;
}

}  // namespace win
