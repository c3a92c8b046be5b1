// A named, typed registry value with its own copy of the data.
#ifndef SHARED_PATHS_REGISTRY_VALUE_H_
#define SHARED_PATHS_REGISTRY_VALUE_H_

#include <memory>
#include <string>

#include "platform/win/types.h"

class RegistryValue {
 public:
  RegistryValue() = default;
  RegistryValue(bool flag, const std::string& name);
  RegistryValue(win::DWORD number, const std::string& name);
  // The text and its terminating zero, of a string type.
  RegistryValue(const std::string& text, const std::string& name, win::DWORD type);
  RegistryValue(const char* text, const std::string& name, win::DWORD type)
      : RegistryValue(std::string(text ? text : ""), name, type) {}
  // A copy of `size` bytes; no data when the size is 0.
  RegistryValue(win::DWORD type, const win::BYTE* data, win::DWORD size, const std::string& name);
  // Takes the buffer over.
  RegistryValue(win::DWORD type,
                std::unique_ptr<win::BYTE[]> data,
                win::DWORD size,
                const std::string& name);
  RegistryValue(const RegistryValue& other);
  RegistryValue& operator=(const RegistryValue& other);
  virtual ~RegistryValue() = default;

  win::DWORD GetType() const { return type_; }
  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  const win::BYTE* GetData() const { return data_.get(); }
  win::DWORD GetSize() const { return size_; }
  bool HasData() const { return data_ != nullptr; }

  void SetData(const win::BYTE* data, win::DWORD size);
  void SetDWORD(win::DWORD number);
  void SetString(const std::string& text);
  void SetBool(bool flag);

  // The data as a zero-terminated text of at most the data's size.
  std::string GetString() const;
  // REG_SZ: "true", "TRUE" or "1"; other types: a first 32-bit word that is not 0 (shorter data
  // is read as far as it goes).
  bool GetBool() const;

  bool operator==(const RegistryValue& other) const;

 private:
  win::DWORD type_ = 0;
  std::string name_;
  std::unique_ptr<win::BYTE[]> data_;
  win::DWORD size_ = 0;
};

#endif  // SHARED_PATHS_REGISTRY_VALUE_H_
