// One machine as the machine locator sees it: names, Windows version, addresses and whether the
// program still has to be installed there.
#ifndef DEPLOY_LOCATOR_FINDER_MACHINE_RECORD_H_
#define DEPLOY_LOCATOR_FINDER_MACHINE_RECORD_H_

#include <string>
#include <vector>

#include "platform/win/system_info.h"

namespace locator {

class MachineRecord {
 public:
  MachineRecord(const std::string& computer_name,
                const std::string& organization,
                const std::string& user_name,
                const win::OSVERSIONINFOA& version_info);
  // This machine: its names, every IPv4 address of its computer name, its version, flag clear.
  static MachineRecord Local();

  const std::string& GetComputerName() const { return computer_name_; }
  const std::string& GetOrganization() const { return organization_; }
  const std::string& GetUserName() const { return user_name_; }
  const win::OSVERSIONINFOA& GetVersionInfo() const { return version_info_; }
  const std::vector<std::string>& GetAddresses() const { return addresses_; }
  bool IsInstallNeeded() const { return install_needed_; }
  void SetInstallNeeded(bool needed) { install_needed_ = needed; }

  // Appends `address` unless it is listed already.
  void AddAddress(const std::string& address);
  // The first address; empty without one.
  std::string GetFirstAddress() const;

  // Names, the whole version block, first address and flag are equal.
  bool operator==(const MachineRecord& other) const;

 private:
  bool install_needed_ = false;
  std::string computer_name_;
  std::string organization_;
  std::string user_name_;
  win::OSVERSIONINFOA version_info_;
  std::vector<std::string> addresses_;
};

}  // namespace locator

#endif  // DEPLOY_LOCATOR_FINDER_MACHINE_RECORD_H_
