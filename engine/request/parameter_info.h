// The parameter objects of requests: each reads the elements of a request's method element, or
// writes those of its response, through an XMLArchive in one Serialize for both directions, and
// carries the error information from which a SOAP fault is built.
//
// A required element must come next, named exactly; otherwise reading raises
// XMLArchiveException (code 9), which the request turns into fault 87. An optional element is
// read only when it is the one that comes next.
#ifndef ENGINE_REQUEST_PARAMETER_INFO_H_
#define ENGINE_REQUEST_PARAMETER_INFO_H_

#include <cstdint>
#include <list>
#include <string>
#include <utility>

#include "shared/errors/system_error.h"
#include "shared/xml/xml_archive.h"

class ParameterInfo;

class ParameterErrorInfo {
 public:
  ParameterErrorInfo() = default;
  // The system's text of the error as the fault string, its number as the code.
  explicit ParameterErrorInfo(const SystemError& error);
  ParameterErrorInfo(std::string fault_string,
                     std::int32_t error_code,
                     std::string extra_text,
                     ParameterInfo* detail)
      : fault_string_(std::move(fault_string)),
        error_code_(error_code),
        extra_text_(std::move(extra_text)),
        detail_(detail) {}
  ParameterErrorInfo(const ParameterErrorInfo&) = default;
  ParameterErrorInfo& operator=(const ParameterErrorInfo&) = default;
  virtual ~ParameterErrorInfo() = default;

  // An empty fault string means there is no fault.
  bool IsFault() const { return !fault_string_.empty(); }
  const std::string& GetFaultString() const { return fault_string_; }
  std::int32_t GetErrorCode() const { return error_code_; }
  const std::string& GetExtraText() const { return extra_text_; }
  // Written as the fault's detail; not owned.
  ParameterInfo* GetDetail() const { return detail_; }

 private:
  std::string fault_string_;
  std::int32_t error_code_ = 0;
  std::string extra_text_;
  ParameterInfo* detail_ = nullptr;
};

class ParameterInfo {
 public:
  explicit ParameterInfo(std::int32_t optional) : optional_(optional) {}
  ParameterInfo(const ParameterInfo&) = default;
  ParameterInfo& operator=(const ParameterInfo&) = default;
  virtual ~ParameterInfo() = default;

  virtual void Serialize(XMLArchive& archive) = 0;

  ParameterErrorInfo& GetErrorInfo() { return error_info_; }
  const ParameterErrorInfo& GetErrorInfo() const { return error_info_; }
  void SetErrorInfo(const ParameterErrorInfo& error_info) { error_info_ = error_info; }
  bool IsOptional() const { return optional_ != 0; }

 protected:
  // True when reading and the element that comes next is not `name` (compared with case): an
  // optional parameter then keeps its value.
  static bool IsAbsent(XMLArchive& archive, const std::string& name) {
    return archive.IsLoading() && archive.CurrentName() != name;
  }
  // An element read only when it is the one that comes next, and always written.
  template <class T>
  static void SerializeOptional(XMLArchive& archive, const char* name, T& value) {
    if (!archive.IsLoading())
      archive << XMLArchive::Tag(name) << value;
    else if (archive.CurrentName() == name)
      archive >> XMLArchive::Tag(name) >> value;
  }

 private:
  ParameterErrorInfo error_info_;
  std::int32_t optional_;
};

// Reads and writes nothing: the response of requests that answer without data.
class EmptyParameterInfo : public ParameterInfo {
 public:
  EmptyParameterInfo() : ParameterInfo(0) {}
  void Serialize(XMLArchive&) override {}
};

// One element holding one value.
template <class T>
class TParameterInfo : public ParameterInfo {
 public:
  TParameterInfo(std::string name, T value, std::int32_t optional)
      : ParameterInfo(optional), name_(std::move(name)), value_(std::move(value)) {}

  void Serialize(XMLArchive& archive) override {
    if (archive.IsLoading()) {
      if (IsOptional() && IsAbsent(archive, name_))
        return;
      archive >> XMLArchive::Tag(name_) >> value_;
    } else {
      archive << XMLArchive::Tag(name_) << value_;
    }
  }

  const std::string& GetName() const { return name_; }
  const T& GetValue() const { return value_; }
  void SetValue(const T& value) { value_ = value; }

 private:
  std::string name_;
  T value_;
};

// Consecutive elements of one name (compared with case), one per value, in order.
template <class T = std::string, class Container = std::list<T>>
class MultiParameterInfo : public ParameterInfo {
 public:
  explicit MultiParameterInfo(std::string name) : ParameterInfo(0), name_(std::move(name)) {}

  void Serialize(XMLArchive& archive) override {
    if (archive.IsLoading()) {
      while (archive.CurrentName() == name_) {
        T value{};
        archive >> XMLArchive::Tag(name_) >> value;
        values_.push_back(std::move(value));
      }
    } else {
      for (auto& value : values_)
        archive << XMLArchive::Tag(name_) << value;
    }
  }

  const std::string& GetName() const { return name_; }
  Container& GetValues() { return values_; }
  const Container& GetValues() const { return values_; }

 private:
  Container values_;
  std::string name_;
};

// The required element "Path".
class PathParameterInfo : public ParameterInfo {
 public:
  explicit PathParameterInfo(std::string path = std::string())
      : ParameterInfo(0), path_(std::move(path)) {}

  void Serialize(XMLArchive& archive) override;

  const std::string& GetPath() const { return path_; }

 private:
  std::string path_;
};

#endif  // ENGINE_REQUEST_PARAMETER_INFO_H_
