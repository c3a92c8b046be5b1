#include "engine/network/ip_machine.h"

#include <cstring>

#include "engine/network/ip_network.h"
#include "platform/net/winsock.h"

std::string IpMachine::GetAddress() {
  for (const std::string& address : GetAddresses()) {
    if (win::inet_addr(address.c_str()) != win::INADDR_NONE)
      return address;
  }
  return Machine::GetAddress();
}

Network* IpMachine::GetNetwork() {
  return IpNetwork::GetInstance();
}

const std::list<std::string>& IpMachine::GetAddresses() {
  if (PeekAddresses())
    return *PeekAddresses();
  std::list<std::string>& addresses = Addresses();
  const win::hostent* entry = win::gethostbyname(GetName().c_str());
  if (!entry || entry->h_addrtype != win::AF_INET)
    return addresses;
  for (char** address = entry->h_addr_list; address && *address; ++address) {
    win::in_addr in;
    std::memcpy(&in, *address, sizeof in);
    const char* text = win::inet_ntoa(in);
    if (text && *text)
      addresses.push_back(text);
  }
  return addresses;
}
