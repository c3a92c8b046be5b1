// "GetOption" and "SetOption": one engine option read or written by name, with "Type" telling
// how its value is read: "STRING", "BOOLEAN" or "INTEGER".
#ifndef WIZARD_DRIVER_REQUESTS_OPTION_REQUESTS_H_
#define WIZARD_DRIVER_REQUESTS_OPTION_REQUESTS_H_

#include <cstdint>
#include <string>

#include "wizard/driver/kyv_engine_request_package.h"

class GetOptionRequest : public MethodRequestPackage {
 public:
  GetOptionRequest();

  bool IsRequestComplete() const override;
  // The reply must name the option and its type as well as carry its value.
  bool IsReplyComplete() const override;

  void SetName(const std::string& name);
  void SetType(const std::string& type);
  std::string GetTextValue() const;
  bool GetBooleanValue() const;
  // -1 when the reply has no value; 0 when the value is no number.
  std::int32_t GetIntegerValue() const;
};

class SetOptionRequest : public MethodRequestPackage {
 public:
  SetOptionRequest();

  bool IsRequestComplete() const override;

  void SetName(const std::string& name);
  void SetType(const std::string& type);
  void SetTextValue(const std::string& value);
  void SetBooleanValue(bool value);
  void SetIntegerValue(std::int32_t value);
};

#endif  // WIZARD_DRIVER_REQUESTS_OPTION_REQUESTS_H_
