/*
 * Works out which machine an account call should go to, from an optional server name and an
 * optional domain.
 */
#include "servers/security_lib/account_server.h"

#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/net_accounts.h"
#include "platform/win/system_info.h"

const std::string& ComputerName() {
  static const std::string name = [] {
    // Fits a NetBIOS name of 15 characters and its terminator.
    char buffer[16] = {};
    win::DWORD size = sizeof(buffer);
    return win::GetComputerName(buffer, &size) ? std::string(buffer) : std::string();
  }();
  return name;
}

bool IsThisComputer(const std::string& name) {
  return name.empty() || win::NamesEqual(name, ComputerName());
}

std::string JoinAccountName(const std::string& domain, const std::string& name) {
  return domain.empty() ? name : domain + "\\" + name;
}

std::string GetDomainController(const std::string& domain) {
  win::BYTE* buffer = nullptr;
  win::NET_API_STATUS status =
      win::NetGetDCName(nullptr, domain.empty() ? nullptr : domain.c_str(), &buffer);
  // The call returns its error instead of setting the last error, so it is stored for the caller.
  if (status != win::NERR_Success) {
    win::SetLastError(status);
    return {};
  }
  std::string controller(reinterpret_cast<const char*>(buffer));
  win::NetApiBufferFree(buffer);
  return controller;
}

bool ResolveAccountServer(std::string& server, const std::string& domain) {
  if (server.empty()) {
    // Must come before IsThisComputer, which also accepts an empty name and would fill in this
    // computer's name.
    if (domain.empty())
      return true;
    if (IsThisComputer(domain)) {
      server = ComputerName();
      return true;
    }
    server = GetDomainController(domain);
    return !server.empty();
  }
  // "SRV1" becomes "\\SRV1"; a name already starting with a backslash is kept.
  if (server.front() != '\\')
    server = "\\\\" + server;
  return true;
}
