// Thrown by value when a COM call made by the system fails; caught by reference.
#ifndef SHARED_ERRORS_COM_EXCEPTION_H_
#define SHARED_ERRORS_COM_EXCEPTION_H_

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "platform/com/hresult.h"

class ComException : public std::exception {
 public:
  // `name` is the failing call as "Class::Method".
  ComException(std::int32_t code, std::string name, win::HRESULT result)
      : code_(code), name_(std::move(name)), result_(result) {}

  std::int32_t GetCode() const { return code_; }
  const std::string& GetName() const { return name_; }
  win::HRESULT GetResult() const { return result_; }
  const char* what() const noexcept override { return name_.c_str(); }

 private:
  std::int32_t code_;
  std::string name_;
  win::HRESULT result_;
};

#endif  // SHARED_ERRORS_COM_EXCEPTION_H_
