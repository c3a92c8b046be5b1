// The connection handshake (block type 1). The asking (destination) engine introduces itself,
// with the connection password when it has one; the serving (source) engine checks the network
// version, the role and the password and accepts or refuses. Every decision is handed to the
// network's callback, which turns it into the outcome of the network operation.
#ifndef ENGINE_NETWORK_MACHINE_INFO_PROTOCOL_H_
#define ENGINE_NETWORK_MACHINE_INFO_PROTOCOL_H_

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/network/quor_protocol.h"

class MachineInfoCommandBlock;
class Network;

class MachineInfoProtocol : public QuorProtocol {
 public:
  enum State : std::int32_t {
    kIdle = 0,
    kListening = 1,
    kConnecting = 2,
    kEnded = 3,
  };

  // How long the serving side waits for its executor to take an accepted connection.
  static constexpr int kServerReadyTimeoutMs = 30000;

  MachineInfoProtocol(Network* network, ICommandBlockCallBack* callback);

  // Waits while listening; then tells the network that the operation was cancelled (a cancel
  // request on a source, a cancel reply otherwise), unless the listening ended.
  void Cancel() override;
  // The network hands the connection over itself.
  bool AttachConnection() override { return true; }
  void OnReply(CommandBlock* block) override;
  void OnRequest(CommandBlock* block) override;
  void OnErrorReply(CommandBlock*) override { Cancel(); }
  void OnUnexpectedRequest(CommandBlock* block) override;
  std::int32_t GetBlockType() const override;

  // Asking side: sends the connection request, with the password enciphered when given.
  bool RequestConnection(const std::optional<std::string>& password);
  // Serving side: accepts the client (and waits for its executor) or refuses it.
  void AcceptClientConnectionRequest(MachineInfoCommandBlock& request);
  // True when the request's password is this engine's connection password.
  bool CheckPassword(const MachineInfoCommandBlock& request);
  // Ends the exchange and withdraws the advertisement or subscription.
  void CompleteAndCancel();

  void UseConnection(Connection* connection) { SetConnection(connection); }
  State GetState() const { return state_.load(); }
  void SetState(State state) { state_.store(state); }
  // Wrong passwords since the last accepted client; the serving side waits longer after each.
  int GetConsecutiveWrongPasswords() const { return wrong_passwords_.load(); }

 protected:
  const char* GetClassName() const override { return "MachineInfoProtocol"; }

 private:
  void Hand(MachineInfoCommandBlock& block);
  // Hands the refusal to the network, withdraws the advertisement and drops the connection.
  void Refuse();
  // Keeps the thread's messages flowing until the connection's executor took it; false on time-out.
  bool WaitForServerReady();

  Network* network_;
  ICommandBlockCallBack* callback_;
  std::atomic<State> state_{kIdle};
  std::atomic<int> wrong_passwords_{0};
};

#endif  // ENGINE_NETWORK_MACHINE_INFO_PROTOCOL_H_
