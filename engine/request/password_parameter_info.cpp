/*
 * Moves a password between its encrypted object and the XML archive as cipher bytes, and decrypts
 * it on request with the cipher and key of the options manager.
 */
#include "engine/request/password_parameter_info.h"

#include "engine/request/options_manager.h"

namespace {

constexpr char kElement[] = "Password";

}  // namespace

void PasswordParameterInfo::Serialize(XMLArchive& archive) {
  if (archive.IsStoring()) {
    if (!password_.IsValid())
      return;
    XMLArchive::Binary cipher(static_cast<const void*>(password_.GetCipherData()),
                              password_.GetCipherLength());
    archive << XMLArchive::Tag(kElement) << cipher;
    return;
  }
  if (IsAbsent(archive, kElement))
    return;
  // The buffer size is also the capacity handed to Binary, so both must stay the same constant.
  unsigned char buffer[kMaxCipherLength] = {};
  XMLArchive::Binary cipher(static_cast<void*>(buffer), kMaxCipherLength);
  archive >> XMLArchive::Tag(kElement) >> cipher;
  const int length = cipher.GetLength();
  // An element without bytes replaces an earlier password by an empty one, whereas an absent
  // element has returned above and left it alone.
  password_ = length > 0 ? EncryptedString(length, buffer, length) : EncryptedString();
}

std::string PasswordParameterInfo::GetPlainPassword() const {
  const OptionsManager* manager = OptionsManager::GetInstance();
  if (!manager || !password_.IsValid())
    return std::string();
  return password_.Decrypt(manager->GetCipher(), manager->GetKey());
}
