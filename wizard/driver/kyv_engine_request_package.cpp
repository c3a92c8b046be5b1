#include "wizard/driver/kyv_engine_request_package.h"

namespace {

constexpr char kMethod[] = "Method";
constexpr char kSuccess[] = "Success";

}  // namespace

void ValueRequestPackage::Accept(KYVEngineRequestVisitor& visitor) {
  sent_ = true;
  visitor.Visit(*this);
}

bool ValueRequestPackage::HasMethod() const {
  return request_.Find(kMethod) != nullptr;
}

bool ValueRequestPackage::HasSuccess() const {
  return reply_.Find(kSuccess) != nullptr;
}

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
  return !text.empty() && (text[0] == '1' || text[0] == 'T' || text[0] == 't');
}

bool XMLDOMNodeRequestPackage::IsRequestComplete() const {
  return request_ && request_->IsValid();
}

void XMLDOMNodeRequestPackage::Accept(KYVEngineRequestVisitor& visitor) {
  status_ = kSent;
  visitor.Visit(*this);
}
