// A peer engine's machine: its computer name, the one-character text of its network version,
// its Windows version record and addresses. Every network operation answers with one: with the
// connection attached on success, else with a connection result that says why.
#ifndef ENGINE_NETWORK_MACHINE_H_
#define ENGINE_NETWORK_MACHINE_H_

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "shared/memory/reference_counter.h"
#include "shared/time/operating_system_info.h"

class Connection;
class Network;

class Machine : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
 public:
  // Connection results besides 0 and the system's and Windows Sockets' error numbers.
  static constexpr std::int32_t kIncorrectPassword = 2;
  static constexpr std::int32_t kConnectionLost = 3;
  static constexpr std::int32_t kCanceledByUser = 4;
  static constexpr std::int32_t kPasswordRequired = 5;
  static constexpr std::int32_t kInvalidVersion = 6;

  Machine(const std::string& name,
          const std::string& version_text,
          const OperatingSystemInfo& info,
          std::int32_t connection_result);
  // Copies the name, version text, user name and addresses; the copy has no connection, this
  // machine's own version record and no connection result.
  Machine(const Machine& other);
  Machine& operator=(const Machine&) = delete;
  ~Machine() override;

  virtual std::string GetName() const { return name_; }
  virtual std::string GetVersionText() const { return version_text_; }
  // The user logged on there, as its handshake gave it; empty when unknown.
  std::string GetUserName() const { return user_name_; }
  void SetUserName(const std::string& user_name) { user_name_ = user_name; }
  // The first address; empty when there is none.
  virtual std::string GetAddress();
  virtual OperatingSystemInfo GetOperatingSystemInfo() const { return info_; }
  virtual Network* GetNetwork() { return nullptr; }
  // The address list without making one: null until made.
  virtual const std::list<std::string>* PeekAddresses() const { return addresses_.get(); }
  // The address list, made empty on first use.
  virtual const std::list<std::string>& GetAddresses();
  virtual void AddAddress(const std::string& address);

  bool HasConnection() const { return connection_ != nullptr; }
  Connection* GetConnection() const { return connection_.get(); }
  // The machine takes the connection over.
  void SetConnection(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> DetachConnection();

  std::int32_t GetConnectionResult() const { return connection_result_; }
  void SetConnectionResult(std::int32_t result) { connection_result_ = result; }
  // The text number of the result; 1 when the system's text for the number is used.
  win::UINT GetConnectionResultMessageId() const;
  std::string GetConnectionResultText() const;

 protected:
  std::list<std::string>& Addresses();

 private:
  std::string name_;
  std::string version_text_;
  std::string user_name_;
  OperatingSystemInfo info_;
  std::unique_ptr<std::list<std::string>> addresses_;
  std::unique_ptr<Connection> connection_;
  std::int32_t connection_result_ = 0;
};

using MachinePtr = ReferenceCounterPtr<Machine>;

// This machine's identity, as every block that describes the sender gives it.
std::string GetLocalUserName();
std::string GetLocalComputerName();
std::string GetRegisteredOrganization();

#endif  // ENGINE_NETWORK_MACHINE_H_
