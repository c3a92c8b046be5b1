/*
 * Reads and writes the security of files and registry keys. Each Read passes its fetching call to
 * ReadDescriptor, which manages the buffer and parses the result; each Write builds the descriptor
 * and hands it to Windows. information_ selects the parts moved in either direction, and
 * last_error_ holds the reason after a false. SetOwner goes through Write with information_
 * narrowed for the moment.
 */
#include "servers/security_lib/security_object.h"

#include <vector>

#include "platform/win/error.h"
#include "platform/win/file_security.h"
#include "platform/win/registry.h"
#include "platform/win/token.h"
#include "servers/security_lib/security_descriptor.h"
#include "servers/security_lib/security_identifier.h"
#include "shared/process/security_token.h"

namespace {

constexpr win::DWORD kFirstReadSize = 4096;

// A handle of `key` with `access`: a new handle of an open key (which may have been opened for
// other rights), or the key opened so.
class KeyOpenedFor {
 public:
  KeyOpenedFor(const RegistryKey& key, win::REGSAM access) : key_(key) {
    if (key_.IsOpen()) {
      // An empty subkey name gives a second handle to the same key, with access rights of its own.
      // After a failure own_ is set to null, so the destructor has nothing to close.
      error_ = static_cast<win::DWORD>(win::RegOpenKeyEx(key_.GetKey(), "", 0, access, &own_));
      if (error_ != win::ERROR_SUCCESS)
        own_ = nullptr;
    } else if (!key_.Open(access)) {
      error_ = static_cast<win::DWORD>(key_.GetLastError());
    }
  }
  KeyOpenedFor(const KeyOpenedFor&) = delete;
  KeyOpenedFor& operator=(const KeyOpenedFor&) = delete;
  ~KeyOpenedFor() {
    if (own_)
      win::RegCloseKey(own_);
  }

  win::HKEY handle() const { return own_ ? own_ : key_.IsOpen() ? key_.GetKey() : nullptr; }
  win::DWORD error() const { return error_; }

 private:
  RegistryKey key_;
  win::HKEY own_ = nullptr;
  win::DWORD error_ = win::ERROR_SUCCESS;
};

}  // namespace

template <class Get>
bool SecurityObject::ReadDescriptor(SecurityDescriptor& descriptor, Get&& get) {
  std::vector<win::BYTE> buffer(kFirstReadSize);
  win::DWORD needed = 0;
  win::DWORD error = get(buffer.data(), static_cast<win::DWORD>(buffer.size()), &needed);
  // One retry, with the size the call reported: a descriptor of 6000 bytes fails at 4096 and is
  // fetched into 6000. Should it grow in between, the second error is kept. On failure
  // `descriptor` stays untouched.
  if (error == win::ERROR_INSUFFICIENT_BUFFER) {
    buffer.assign(needed, 0);
    error = get(buffer.data(), needed, &needed);
  }
  last_error_ = error;
  if (error != win::ERROR_SUCCESS)
    return false;
  descriptor.Parse(buffer.data());
  return true;
}

bool SecurityObject::SetOwner(const SecurityIdentifier& owner) {
  Talvora::SecurityToken token;
  if (!token.Open()) {
    last_error_ = win::GetLastError();
    return false;
  }
  const char* privileges[] = {win::SE_RESTORE_NAME, win::SE_TAKE_OWNERSHIP_NAME};
  bool was_enabled[2] = {false, false};
  bool changed[2] = {false, false};
  // Restore allows an owner other than the caller; take-ownership allows the change without that
  // right on the object. A privilege that cannot be enabled does not stop the attempt: Write then
  // decides.
  for (int i = 0; i < 2; ++i)
    changed[i] = token.SetPrivilege(privileges[i], true, &was_enabled[i]);
  SecurityDescriptor only_owner;
  only_owner.SetOwner(owner);
  win::DWORD kept = information_;
  information_ = win::OWNER_SECURITY_INFORMATION;
  bool written = Write(only_owner);
  information_ = kept;
  for (int i = 0; i < 2; ++i) {
    // Privileges that were on before stay on. Write has already stored its error in last_error_,
    // so these calls cannot hide it.
    if (changed[i] && !was_enabled[i])
      token.SetPrivilege(privileges[i], false);
  }
  return written;
}

bool FileSecurity::Read(SecurityDescriptor& descriptor) {
  return ReadDescriptor(descriptor, [&](win::BYTE* buffer, win::DWORD length, win::DWORD* needed) {
    if (win::GetFileSecurity(path_.c_str(), information_, buffer, length, needed))
      return win::DWORD{win::ERROR_SUCCESS};
    return win::GetLastError();
  });
}

bool FileSecurity::Write(SecurityDescriptor& descriptor) {
  void* built = descriptor.Build();
  // A null from Build gets a code of its own, as GetLastError speaks for the SetFileSecurity call
  // alone.
  last_error_ = built && win::SetFileSecurity(path_.c_str(), information_, built)
                    ? win::ERROR_SUCCESS
                    : (built ? win::GetLastError() : win::ERROR_INVALID_SECURITY_DESCR);
  return last_error_ == win::ERROR_SUCCESS;
}

bool RegistryKeySecurity::Read(SecurityDescriptor& descriptor) {
  KeyOpenedFor key(key_, win::READ_CONTROL);
  if (!key.handle()) {
    last_error_ = key.error();
    return false;
  }
  // RegGetKeySecurity uses one variable for both the buffer's size and the size needed, so it must
  // hold `length` beforehand.
  return ReadDescriptor(descriptor, [&](win::BYTE* buffer, win::DWORD length, win::DWORD* needed) {
    *needed = length;
    return static_cast<win::DWORD>(
        win::RegGetKeySecurity(key.handle(), information_, buffer, needed));
  });
}

bool RegistryKeySecurity::Write(SecurityDescriptor& descriptor) {
  // WRITE_OWNER covers owner and group, WRITE_DAC the DACL; both are requested whatever
  // information_ holds.
  KeyOpenedFor key(key_, win::WRITE_OWNER | win::WRITE_DAC);
  if (!key.handle()) {
    last_error_ = key.error();
    return false;
  }
  void* built = descriptor.Build();
  last_error_ =
      built ? static_cast<win::DWORD>(win::RegSetKeySecurity(key.handle(), information_, built))
            : win::ERROR_INVALID_SECURITY_DESCR;
  return last_error_ == win::ERROR_SUCCESS;
}
