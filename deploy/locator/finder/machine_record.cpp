/*
 * Describes a machine for sending and comparing. Local() collects this machine's names, version
 * and addresses; records of other machines are built from datagrams and get the sender's address
 * through AddAddress. Addresses keep the order they were added in, because equality looks at the
 * first one only.
 */
#include "deploy/locator/finder/machine_record.h"

#include <algorithm>
#include <cstring>

#include "engine/network/machine.h"
#include "platform/net/winsock.h"
#include "shared/time/operating_system_info.h"

namespace locator {

MachineRecord::MachineRecord(const std::string& computer_name,
                             const std::string& organization,
                             const std::string& user_name,
                             const win::OSVERSIONINFOA& version_info)
    : computer_name_(computer_name),
      organization_(organization),
      user_name_(user_name),
      version_info_(version_info) {}

MachineRecord MachineRecord::Local() {
  win::OSVERSIONINFOA version = OperatingSystemInfo().GetVersionInfo();
  version.dwOSVersionInfoSize = sizeof version;
  MachineRecord record(GetLocalComputerName(), GetRegisteredOrganization(), GetLocalUserName(),
                       version);
  // When the lookup fails the record is still returned, just without addresses.
  const win::hostent* entry = win::gethostbyname(record.computer_name_.c_str());
  // AF_INET entries are four bytes long, which is what the copy into in_addr below relies on.
  if (entry && entry->h_addrtype == win::AF_INET) {
    for (char** address = entry->h_addr_list; address && *address; ++address) {
      win::in_addr in;
      std::memcpy(&in, *address, sizeof in);
      record.AddAddress(win::inet_ntoa(in));
    }
  }
  return record;
}

void MachineRecord::AddAddress(const std::string& address) {
  if (std::find(addresses_.begin(), addresses_.end(), address) == addresses_.end())
    addresses_.push_back(address);
}

std::string MachineRecord::GetFirstAddress() const {
  return addresses_.empty() ? std::string() : addresses_.front();
}

bool MachineRecord::operator==(const MachineRecord& other) const {
  return computer_name_ == other.computer_name_ && organization_ == other.organization_ &&
         std::memcmp(&version_info_, &other.version_info_, sizeof version_info_) == 0 &&
         user_name_ == other.user_name_ && GetFirstAddress() == other.GetFirstAddress() &&
         install_needed_ == other.install_needed_;
}

}  // namespace locator
