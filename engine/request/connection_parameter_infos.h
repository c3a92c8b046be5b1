// The parameters of the requests that set up the two ends of a Real-Time migration: "CreateClient"
// (the source's address, the password and a connection timeout), "CreateServer" (the connection
// password and whether the request waits for the server's end) and the answer of
// "CompareScripts".
#ifndef ENGINE_REQUEST_CONNECTION_PARAMETER_INFOS_H_
#define ENGINE_REQUEST_CONNECTION_PARAMETER_INFOS_H_

#include <cstdint>
#include <string>

#include "engine/request/parameter_info.h"
#include "engine/request/password_parameter_info.h"

class CreateClientParameterInfo : public ParameterInfo {
 public:
  CreateClientParameterInfo() : ParameterInfo(0) {}

  // "IpAddress" (required), the password, "TimeOutms" when it comes (always written).
  void Serialize(XMLArchive& archive) override;

  const std::string& GetAddress() const { return address_; }
  // Kept as the client sent it; the connection does not use it.
  std::uint32_t GetTimeout() const { return timeout_ms_; }
  const PasswordParameterInfo& GetPassword() const { return password_; }

 private:
  std::string address_;
  std::uint32_t timeout_ms_ = 0;
  PasswordParameterInfo password_;
};

class CreateServerParameterInfo : public ParameterInfo {
 public:
  CreateServerParameterInfo() : ParameterInfo(0) {}

  // The password, then "Wait" when it comes (always written).
  void Serialize(XMLArchive& archive) override;

  const EncryptedString& GetPassword() const { return password_.GetPassword(); }
  bool GetWait() const { return wait_; }

 private:
  PasswordParameterInfo password_;
  bool wait_ = false;
};

class CompareScriptsParameterInfo : public ParameterInfo {
 public:
  explicit CompareScriptsParameterInfo(bool difference = false)
      : ParameterInfo(0), difference_(difference) {}

  // "ScriptDifference" (read when it comes, always written).
  void Serialize(XMLArchive& archive) override;

  bool GetScriptDifference() const { return difference_; }

 private:
  bool difference_;
};

#endif  // ENGINE_REQUEST_CONNECTION_PARAMETER_INFOS_H_
