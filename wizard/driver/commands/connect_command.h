// The Real-Time destination's connection to the source. The connection task runs it again with a
// new password after the source refused the first.
#ifndef WIZARD_DRIVER_COMMANDS_CONNECT_COMMAND_H_
#define WIZARD_DRIVER_COMMANDS_CONNECT_COMMAND_H_

#include <string>

#include "shared/crypto/encrypted_data.h"
#include "wizard/driver/commands/kyv_engine_driver_command.h"

class ConnectCommand : public ClientEngineDriverCommand {
 public:
  ConnectCommand(const KYVEngineDriverPtr& driver,
                 const std::string& address,
                 const EncryptedString& password);

  // "Password" is sent only when the password holds cipher bytes.
  bool Execute(bool synchronous) override;
  void SetPassword(const EncryptedString& password) { password_ = password; }

 private:
  KYVEngineDriverPtr driver_;
  std::string address_;
  EncryptedString password_;
};

#endif  // WIZARD_DRIVER_COMMANDS_CONNECT_COMMAND_H_
