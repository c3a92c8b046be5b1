// The optional element "Password" of a request: the Base64 text of the password's DES cipher
// bytes under the options manager's key. The password stays encrypted; its plain text is made
// only on demand inside the engine and is never written into a response.
#ifndef ENGINE_REQUEST_PASSWORD_PARAMETER_INFO_H_
#define ENGINE_REQUEST_PASSWORD_PARAMETER_INFO_H_

#include <string>

#include "engine/request/parameter_info.h"
#include "shared/crypto/encrypted_data.h"

class PasswordParameterInfo : public ParameterInfo {
 public:
  // Cipher texts longer than this are refused.
  static constexpr int kMaxCipherLength = 256;

  PasswordParameterInfo() : ParameterInfo(1) {}
  explicit PasswordParameterInfo(const EncryptedString& password)
      : ParameterInfo(1), password_(password) {}

  // Reading: a "Password" element that comes next replaces the password (an empty text empties
  // it); a text that is no Base64 or decodes to more than 256 bytes raises XMLArchiveException.
  // Writing: the cipher bytes, or nothing for an empty password.
  void Serialize(XMLArchive& archive) override;

  const EncryptedString& GetPassword() const { return password_; }
  // The plain text under the options manager's cipher and key; empty without a password or a
  // manager.
  std::string GetPlainPassword() const;

 private:
  EncryptedString password_;
};

#endif  // ENGINE_REQUEST_PASSWORD_PARAMETER_INFO_H_
