/*
 * Builds a fresh request from the stored address and password at each run, so a password set
 * between two runs goes out with the next one, over the same driver.
 */
#include "wizard/driver/commands/connect_command.h"

#include "wizard/driver/requests/connection_requests.h"

ConnectCommand::ConnectCommand(const KYVEngineDriverPtr& driver,
                               const std::string& address,
                               const EncryptedString& password)
    : driver_(driver), address_(address), password_(password) {}

bool ConnectCommand::Execute(bool synchronous) {
  ShareableReferenceCounterPtr<ClientConnectRequest> request(new ClientConnectRequest);
  request->SetIpAddress(address_);
  request->SetPassword(password_);
  return DeliverToDriver(driver_, request, synchronous);
}
