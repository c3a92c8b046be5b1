// Reading and writing the security of one object: a file or folder, or a registry key. The
// security-information flags say which parts; errors are kept as the object's last error.
#ifndef SERVERS_SECURITY_LIB_SECURITY_OBJECT_H_
#define SERVERS_SECURITY_LIB_SECURITY_OBJECT_H_

#include <string>

#include "platform/win/types.h"
#include "shared/paths/registry_key.h"

class SecurityDescriptor;
class SecurityIdentifier;

class SecurityObject {
 public:
  explicit SecurityObject(win::DWORD information) : information_(information) {}
  SecurityObject(const SecurityObject&) = delete;
  SecurityObject& operator=(const SecurityObject&) = delete;
  virtual ~SecurityObject() = default;

  virtual bool Read(SecurityDescriptor& descriptor) = 0;
  virtual bool Write(SecurityDescriptor& descriptor) = 0;

  // Makes `owner` the object's owner, with the restore and take-ownership privileges enabled for
  // the write only: they are put back as they were afterwards.
  bool SetOwner(const SecurityIdentifier& owner);

  win::DWORD GetInformation() const { return information_; }
  void SetInformation(win::DWORD information) { information_ = information; }
  win::DWORD GetLastError() const { return last_error_; }

 protected:
  // Reads a descriptor through `get` (buffer, length, needed size), starting with 4096 bytes and
  // once more with the size asked for; the result is parsed into `descriptor`.
  template <class Get>
  bool ReadDescriptor(SecurityDescriptor& descriptor, Get&& get);

  win::DWORD information_;
  win::DWORD last_error_ = 0;
};

class FileSecurity : public SecurityObject {
 public:
  FileSecurity(std::string path, win::DWORD information)
      : SecurityObject(information), path_(std::move(path)) {}

  bool Read(SecurityDescriptor& descriptor) override;
  bool Write(SecurityDescriptor& descriptor) override;

 private:
  std::string path_;
};

class RegistryKeySecurity : public SecurityObject {
 public:
  RegistryKeySecurity(const RegistryKey& key, win::DWORD information)
      : SecurityObject(information), key_(key) {}

  bool Read(SecurityDescriptor& descriptor) override;
  bool Write(SecurityDescriptor& descriptor) override;

 private:
  RegistryKey key_;
};

#endif  // SERVERS_SECURITY_LIB_SECURITY_OBJECT_H_
