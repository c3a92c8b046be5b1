/*
 * Builds a machine from a received machine-information block and finds its IPv4 addresses with a
 * blocking name lookup, done when the address list is first needed.
 */
#include "engine/network/ip_machine.h"

#include <cstring>

#include "engine/network/ip_network.h"
#include "engine/network/machine_info_command_block.h"
#include "platform/net/winsock.h"

MachinePtr IpMachine::FromBlock(const MachineInfoCommandBlock& block, const std::string& address) {
  OperatingSystemInfo info;
  info.SetVersionInfo(block.GetVersionInfo());
  // The text is one raw character, not digits: a network version of 0x0141 gives "A".
  const std::string version_text(1, static_cast<char>(block.GetNetworkVersion() & 0xFF));
  MachinePtr machine(new IpMachine(block.GetComputerName(), version_text, info));
  machine->SetUserName(block.GetUserName());
  if (!address.empty())
    machine->AddAddress(address);
  return machine;
}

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
    // The entry is raw bytes in network order, so it is copied into an in_addr rather than read as
    // text.
    std::memcpy(&in, *address, sizeof in);
    const char* text = win::inet_ntoa(in);
    if (text && *text)
      addresses.push_back(text);
  }
  return addresses;
}
