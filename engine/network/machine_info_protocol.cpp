/*
 * Runs both ends of the connection handshake. RequestConnection sends the asking engine's request;
 * on the other end OnRequest compares versions and AcceptClientConnectionRequest checks role and
 * password, then either refuses or hands the request on, waits for the server thread and answers.
 * OnReply closes the exchange on the asking side. Outcomes leave through Hand, so the order of
 * handing, cancelling and closing matters in each path.
 */
#include "engine/network/machine_info_protocol.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "engine/network/command_block.h"
#include "engine/network/connection.h"
#include "engine/network/machine.h"
#include "engine/network/machine_info_command_block.h"
#include "engine/network/network_globals.h"
#include "engine/network/network_log.h"
#include "engine/request/options_manager.h"
#include "platform/win/thread.h"
#include "shared/crypto/encrypted_data.h"
#include "shared/crypto/encryption_key.h"
#include "shared/crypto/random_generator.h"
#include "shared/crypto/table_encryption.h"
#include "shared/time/operating_system_info.h"

namespace {

// The DES form of this engine's connection password; empty when it has none.
std::vector<std::uint8_t> HeldPasswordForm() {
  // An empty result covers a missing options manager, an invalid password and a zero length alike.
  // AcceptClientConnectionRequest reads it as "no password needed", while CheckPassword fails on
  // it.
  OptionsManager* options = OptionsManager::GetInstance();
  if (!options)
    return {};
  const EncryptedString password = options->GetConnectionPassword();
  if (!password.IsValid() || password.GetCipherLength() <= 0 || password.GetPlainLength() <= 0)
    return {};
  const unsigned char* data = password.GetCipherData();
  // The bytes are copied because data points into the local EncryptedString, which ends with this
  // function.
  return std::vector<std::uint8_t>(data, data + password.GetCipherLength());
}

}  // namespace

MachineInfoProtocol::MachineInfoProtocol(Network* network, ICommandBlockCallBack* callback)
    : network_(network), callback_(callback) {}

std::int32_t MachineInfoProtocol::GetBlockType() const {
  return kMachineInfoBlock;
}

void MachineInfoProtocol::Hand(MachineInfoCommandBlock& block) {
  if (callback_)
    callback_->OnReceiveCommandBlock(&block, GetConnection());
}

bool MachineInfoProtocol::RequestConnection(const std::optional<std::string>& password) {
  // A default command is of kind kNone, so notifying it does nothing. The answer comes through
  // OnReply instead.
  const NetworkCommand no_completion;
  if (!Subscribe(&no_completion))
    return false;
  std::vector<std::uint8_t> key;
  std::vector<std::uint8_t> enciphered;
  std::uint32_t des_form_length = 0;
  OptionsManager* options = OptionsManager::GetInstance();
  // Without a password or an options manager, both vectors stay empty and the length stays 0,
  // which the serving side takes as "no password sent".
  if (password && options) {
    const EncryptedString des_form(*password, options->GetCipher(), options->GetKey());
    const TableEncryption table;
    EncryptionKey sent_key;
    EncryptionKey private_key;
    if (des_form.IsValid() &&
        table.GenerateKeys(sent_key, private_key, DESEncryption::kKeySize, RandomGenerator())) {
      // The DES length travels beside the enciphered bytes because GetEncryptedSize may ask for a
      // different size; CheckPassword needs the exact length for its output buffer.
      des_form_length = static_cast<std::uint32_t>(des_form.GetCipherLength());
      enciphered.resize(table.GetEncryptedSize(des_form.GetCipherLength()));
      if (table.Encrypt(des_form.GetCipherData(), des_form.GetCipherLength(), enciphered.data(),
                        static_cast<int>(enciphered.size()), sent_key)) {
        key.assign(sent_key.GetData(), sent_key.GetData() + sent_key.GetLength());
      } else {
        // After a failed encryption the request must not look half filled: with length 0 it goes
        // out as one without a password, and a serving engine that holds one answers
        // kNeedPasswordReply.
        enciphered.clear();
        des_form_length = 0;
      }
    }
  }
  // Request codes are passed as 16-bit values and reply codes as 32-bit values throughout these
  // methods; keep the casts when adding a code.
  MachineInfoCommandBlock request(
      static_cast<std::uint16_t>(MachineInfoCommandBlock::kMachineConnectionRequest),
      GetNetworkVersion(), MachineInfoCommandBlock::kAskingRole, GetLocalUserName(),
      GetLocalComputerName(), GetRegisteredOrganization(), OperatingSystemInfo().GetVersionInfo(),
      key, enciphered, des_form_length);
  return SendCommandBlock(request);
}

void MachineInfoProtocol::OnRequest(CommandBlock* block) {
  GetStatus()->SetFinished(false);
  MachineInfoCommandBlock request(block->GetBuffer(), block->GetLength(), false);
  if (request.GetNetworkVersion() != GetNetworkVersion()) {
    NetworkLog(0, "%swrong version request", GetLogPrefix().c_str());
    OnUnexpectedRequest(block);
    // No answer: a peer of another version learns nothing of this engine.
    Cancel();
    return;
  }
  // A request of the right version but with another code is dropped without an answer.
  if (request.GetRequestCode() == MachineInfoCommandBlock::kMachineConnectionRequest)
    AcceptClientConnectionRequest(request);
}

void MachineInfoProtocol::OnUnexpectedRequest(CommandBlock*) {
  NetworkLog(0, "%sunknown request", GetLogPrefix().c_str());
}

void MachineInfoProtocol::AcceptClientConnectionRequest(MachineInfoCommandBlock& request) {
  const ExecutorRole role = GetExecutorRole();
  // The two engines must be on opposite sides. For example, a request with kAskingRole that
  // reaches an engine whose own role is kDestination is refused, since both would be asking. A
  // local role of kNone clashes with neither.
  const bool role_clash =
      (request.GetRole() == MachineInfoCommandBlock::kAskingRole &&
       role == ExecutorRole::kDestination) ||
      (request.GetRole() == MachineInfoCommandBlock::kServingRole && role == ExecutorRole::kSource);
  if (role_clash) {
    NetworkLog(0, "%sAcceptClientConnectionRequest - role mismatch", GetLogPrefix().c_str());
    Refuse();
    return;
  }
  const bool has_password = !HeldPasswordForm().empty();
  const bool sent_password = request.GetDesFormLength() != 0;
  // An engine without a password accepts a request whether or not it carries one. With a password
  // held, length 0 gives kNeedPasswordReply and leaves the counter alone; a non-zero length that
  // fails CheckPassword gives kCheckPasswordReply and adds one to it.
  if (has_password && !(sent_password && CheckPassword(request))) {
    if (sent_password)
      ++wrong_passwords_;
    MachineInfoCommandBlock reply(
        static_cast<std::uint32_t>(sent_password ? MachineInfoCommandBlock::kCheckPasswordReply
                                                 : MachineInfoCommandBlock::kNeedPasswordReply),
        GetNetworkVersion());
    // The reply has to go out before Refuse, which closes the connection.
    SendCommandBlock(reply);
    Refuse();
    return;
  }
  wrong_passwords_ = 0;
  Connection* connection = GetConnection();
  // The network gets the accepted request before the wait starts, and the machine reply goes out
  // only once the server thread is ready. A client that receives the reply can therefore count on
  // a ready server thread.
  Hand(request);
  CompleteAndCancel();
  if (!WaitForServerReady()) {
    NetworkLog(0, "%sAcceptClientConnectionRequest - server not ready, closing connection",
               GetLogPrefix().c_str());
    if (connection)
      connection->Close();
    return;
  }
  MachineInfoCommandBlock reply =
      MachineInfoCommandBlock::ThisMachineReply(MachineInfoCommandBlock::kServingRole);
  SendCommandBlock(reply);
}

void MachineInfoProtocol::Refuse() {
  // Fetched before the callback and the cancel run, so the close at the end acts on the connection
  // that was refused.
  Connection* connection = GetConnection();
  NetworkLog(0, "%sAcceptClientConnectionRequest - closing connection", GetLogPrefix().c_str());
  MachineInfoCommandBlock refused(
      static_cast<std::uint16_t>(MachineInfoCommandBlock::kMachineConnectionRequestError));
  Hand(refused);
  NetworkLog(0, "%sAcceptClientConnectionRequest - canceling advertisement",
             GetLogPrefix().c_str());
  CompleteAndCancel();
  // The refused client's TCP connection goes at once; the network deletes the object later.
  if (connection)
    connection->Close();
}

bool MachineInfoProtocol::WaitForServerReady() {
  Connection* connection = GetConnection();
  // The steady clock keeps the limit of 30000 ms unaffected by changes to the system time. The
  // state is polled about every 10 ms, with waiting messages dispatched in between.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kServerReadyTimeoutMs);
  while (connection && !connection->IsServerThreadReady()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    DispatchWaitingMessages();
    win::Sleep(10);
  }
  // With no connection the loop is skipped and the result is false, as on a time-out.
  return connection != nullptr;
}

bool MachineInfoProtocol::CheckPassword(const MachineInfoCommandBlock& request) {
  const std::vector<std::uint8_t> held = HeldPasswordForm();
  const std::vector<std::uint8_t> key = request.GetKey();
  const std::vector<std::uint8_t> enciphered = request.GetPassword();
  const std::uint32_t length = request.GetDesFormLength();
  // These fields come from the peer, so they are checked before use: the key must have the exact
  // size, and the length, which sizes the buffer below, must lie between 1 and the number of
  // enciphered bytes received.
  if (held.empty() || key.size() != MachineInfoCommandBlock::kKeySize || enciphered.empty() ||
      length == 0 || length > enciphered.size())
    return false;
  std::vector<std::uint8_t> des_form(length);
  const TableEncryption table;
  if (!table.Decrypt(enciphered.data(), static_cast<int>(enciphered.size()), des_form.data(),
                     static_cast<int>(des_form.size()),
                     EncryptionKey(key.data(), static_cast<int>(key.size()))))
    return false;
  // Compares DES forms, not plain text, so a match needs both engines to produce the same bytes
  // for the same password.
  return des_form == held;
}

void MachineInfoProtocol::CompleteAndCancel() {
  Complete();
  // Names the base version on purpose: the override in this class would also hand a cancel block
  // to the network, after the real outcome was already handed over.
  QuorProtocol::Cancel();
}

void MachineInfoProtocol::OnReply(CommandBlock* block) {
  MachineInfoCommandBlock reply(block->GetBuffer(), block->GetLength(), false);
  if (reply.GetNetworkVersion() != GetNetworkVersion()) {
    NetworkLog(0, "%swrong version reply", GetLogPrefix().c_str());
    // The network is given a block built here with this engine's own version, not the peer's
    // reply.
    MachineInfoCommandBlock invalid(
        static_cast<std::uint32_t>(MachineInfoCommandBlock::kInvalidVersionReply),
        GetNetworkVersion());
    QuorProtocol::Cancel();
    Hand(invalid);
    return;
  }
  switch (reply.GetReplyCode()) {
    case MachineInfoCommandBlock::kNeedPasswordReply:
    case MachineInfoCommandBlock::kCheckPasswordReply:
      // A password reply cancels without Complete, whereas kMachineInfoReply is handed over first
      // and then completed. Other reply codes are ignored.
      QuorProtocol::Cancel();
      Hand(reply);
      break;
    case MachineInfoCommandBlock::kMachineInfoReply:
      Hand(reply);
      CompleteAndCancel();
      break;
    default:
      break;
  }
}

void MachineInfoProtocol::Cancel() {
  // This loop dispatches no messages, so another thread has to move the state on through SetState.
  while (state_.load() == kListening)
    win::Sleep(10);
  if (state_.load() == kEnded)
    return;
  if (GetExecutorRole() == ExecutorRole::kSource) {
    MachineInfoCommandBlock cancel(
        static_cast<std::uint16_t>(MachineInfoCommandBlock::kCancelRequest));
    Hand(cancel);
  } else {
    MachineInfoCommandBlock cancel(
        static_cast<std::uint32_t>(MachineInfoCommandBlock::kCancelReply), GetNetworkVersion());
    Hand(cancel);
  }
}
