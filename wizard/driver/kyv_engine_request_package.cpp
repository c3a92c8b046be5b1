/*
 * Implements the property-bag and XML packages that travel to the engine. Each is marked sent as
 * it accepts a visitor, and the visitor then writes the request or stores the reply. Value
 * packages work out their status from the reply bag on demand, while XML packages keep a status
 * that the visitor sets.
 */
#include "wizard/driver/kyv_engine_request_package.h"

#include <cstdlib>

#include "shared/crypto/base64_format.h"
#include "shared/crypto/encrypted_data.h"

namespace {

constexpr char kMethod[] = "Method";
constexpr char kSuccess[] = "Success";
constexpr char kPassword[] = "Password";

}  // namespace

void ValueRequestPackage::Accept(KYVEngineRequestVisitor& visitor) {
  sent_ = true;
  visitor.Visit(*this);
}

void ValueRequestPackage::AddText(const std::string& name, const std::string& value) {
  request_.Add(ValueProperty(name, value, true, true));
}

void ValueRequestPackage::AddInteger(const std::string& name, std::int32_t value) {
  request_.Add(ValueProperty(name, value, true, true));
}

void ValueRequestPackage::AddBoolean(const std::string& name, bool value) {
  request_.Add(ValueProperty(name, value, true, true));
}

// The cipher bytes are encoded as they are and never decrypted here, so the receiver gets Base64
// of encrypted data.
void ValueRequestPackage::AddPassword(const EncryptedString& password, bool empty_when_none) {
  if (password.IsValid())
    AddText(kPassword,
            Base64Format(false).Encode(password.GetCipherData(),
                                       static_cast<std::size_t>(password.GetCipherLength())));
  else if (empty_when_none)
    AddText(kPassword, std::string());
}

bool ValueRequestPackage::HasMethod() const {
  return HasRequestValue(kMethod);
}

bool ValueRequestPackage::HasRequestValue(const std::string& name) const {
  return request_.Find(name) != nullptr;
}

bool ValueRequestPackage::HasReplyValue(const std::string& name) const {
  return reply_.Find(name) != nullptr;
}

bool ValueRequestPackage::HasSuccess() const {
  return HasReplyValue(kSuccess);
}

// A reply outranks the sent mark: "Success" true gives 2 and false gives 3, and only without
// "Success" does sent_ choose between 1 and 0.
std::int32_t ValueRequestPackage::StatusFromReply() const {
  if (const ValueProperty* success = reply_.Find(kSuccess))
    return success->GetBoolean() ? kSucceeded : kFailed;
  return sent_ ? kSent : kNotSent;
}

std::string ValueRequestPackage::MethodFromRequest() const {
  const ValueProperty* method = request_.Find(kMethod);
  return method ? method->GetText() : std::string();
}

std::string ValueRequestPackage::GetReplyText(const std::string& name) const {
  const ValueProperty* property = reply_.Find(name);
  return property ? property->GetText() : std::string();
}

bool ValueRequestPackage::GetReplyBoolean(const std::string& name) const {
  const std::string text = GetReplyText(name);
  // Only the first character counts: "True" and "10" are true, "0" and "yes" are false. The empty
  // test covers a missing value too.
  return !text.empty() && (text[0] == '1' || text[0] == 'T' || text[0] == 't');
}

// Only the pointer is stored in method_, so the text must outlive the package, as a string literal
// does.
MethodRequestPackage::MethodRequestPackage(const char* method) : method_(method) {
  AddText(kMethod, method);
}

std::int32_t ValueRequestPackage::GetReplyInteger(const std::string& name,
                                                  std::int32_t missing) const {
  const ValueProperty* property = reply_.Find(name);
  // "12abc" gives 12 and "abc" gives 0; a property that is present but empty also gives 0, not the
  // missing value.
  return property ? static_cast<std::int32_t>(std::atoi(property->GetText().c_str())) : missing;
}

bool XMLDOMNodeRequestPackage::IsRequestComplete() const {
  return request_ && request_->IsValid();
}

void XMLDOMNodeRequestPackage::Accept(KYVEngineRequestVisitor& visitor) {
  // Set before the visit, so that a status the visitor stores while reading a reply is not
  // overwritten.
  status_ = kSent;
  visitor.Visit(*this);
}
