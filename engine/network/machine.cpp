/*
 * Keeps what is known of a peer machine: its identity, an address list made on demand, the
 * connection it owns and the result number that explains a missing one. The address methods go
 * through Addresses(), which makes the list, so after a first read PeekAddresses no longer gives
 * null. A result becomes text in two steps: a message id, then a network string or the system's
 * message. The functions at the end describe this computer.
 */
#include "engine/network/machine.h"

#include <cstring>

#include "engine/network/connection.h"
#include "engine/network/network_strings.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/system_info.h"
#include "shared/errors/system_error.h"
#include "shared/paths/computer_name.h"

namespace {

// The Windows Sockets errors that all read as "could not connect".
bool IsConnectError(std::int32_t result) {
  // A number not listed here, such as 10013, keeps the system's own message instead.
  switch (result) {
    case 10014:
    case 10022:
    case 10024:
    case 10038:
    case 10039:
    case 10047:
    case 10048:
    case 10049:
    case 10051:
    case 10054:
    case 10055:
    case 10056:
    case 10057:
    case 10060:
    case 10061:
    case 10065:
      return true;
    default:
      return false;
  }
}

}  // namespace

Machine::Machine(const std::string& name,
                 const std::string& version_text,
                 const OperatingSystemInfo& info,
                 std::int32_t connection_result)
    : name_(name),
      version_text_(version_text),
      info_(info),
      connection_result_(connection_result) {}

Machine::Machine(const Machine& other)
    : ReferenceCounter(other),
      name_(other.name_),
      version_text_(other.version_text_),
      user_name_(other.user_name_) {
  // A deep copy, so an address added to one machine does not show up in the other; a list never
  // made stays null in the copy.
  if (other.addresses_)
    addresses_ = std::make_unique<std::list<std::string>>(*other.addresses_);
}

// Defined here because the header only forward-declares Connection, and unique_ptr needs the
// complete type to delete it.
Machine::~Machine() = default;

std::string Machine::GetAddress() {
  const std::list<std::string>& addresses = GetAddresses();
  return addresses.empty() ? std::string() : addresses.front();
}

const std::list<std::string>& Machine::GetAddresses() {
  return Addresses();
}

std::list<std::string>& Machine::Addresses() {
  if (!addresses_)
    addresses_ = std::make_unique<std::list<std::string>>();
  return *addresses_;
}

void Machine::AddAddress(const std::string& address) {
  Addresses().push_back(address);
}

void Machine::SetConnection(std::unique_ptr<Connection> connection) {
  connection_ = std::move(connection);
}

std::unique_ptr<Connection> Machine::DetachConnection() {
  return std::move(connection_);
}

win::UINT Machine::GetConnectionResultMessageId() const {
  // Results 2 to 6 are matched first and so hide Windows errors of the same number: 5 reads as
  // password required, not as access denied.
  switch (connection_result_) {
    case 0:
      return kNoConnectionErrorString;
    case kIncorrectPassword:
      return kIncorrectPasswordString;
    case kConnectionLost:
      return kConnectionLostString;
    case kCanceledByUser:
      return kConnectionCanceledString;
    case kPasswordRequired:
      return kPasswordRequiredString;
    case kInvalidVersion:
      return kInvalidVersionString;
    default:
      return IsConnectError(connection_result_) ? kConnectFailedString : 1;
  }
}

std::string Machine::GetConnectionResultText() const {
  const win::UINT id = GetConnectionResultMessageId();
  if (id == 1)
    return SystemError(static_cast<win::DWORD>(connection_result_)).Message();
  return LoadNetworkString(id);
}

std::string GetLocalUserName() {
  // Room for the longest Windows user name, 256 characters, and its ending zero.
  char name[257];
  win::DWORD size = sizeof name;
  return win::GetUserName(name, &size) ? std::string(name) : std::string();
}

std::string GetLocalComputerName() {
  return GetComputerNameText();
}

std::string GetRegisteredOrganization() {
  const char* key_path = OperatingSystemInfo().IsNT()
                             ? "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"
                             : "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  win::HKEY key = nullptr;
  if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, key_path, 0, win::KEY_READ, &key) !=
      win::ERROR_SUCCESS)
    return std::string();
  char value[1024];
  win::DWORD size = sizeof value;
  win::DWORD type = 0;
  // A value over 1024 bytes makes the query fail and another type is refused; both end in an empty
  // text.
  const bool read =
      win::RegQueryValueEx(key, "RegisteredOrganization", nullptr, &type,
                           reinterpret_cast<win::BYTE*>(value), &size) == win::ERROR_SUCCESS &&
      type == win::REG_SZ;
  win::RegCloseKey(key);
  if (!read || size == 0)
    return std::string();
  // Registry text may lack its ending zero, so the bytes actually read bound the length.
  return std::string(value, strnlen(value, size));
}
