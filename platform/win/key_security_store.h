// The security descriptors set on registry keys. Wine's hive format has no place for them, so
// they are kept beside the hives, in the file key-security of the machine's state folder: one line
// per key,
// "<root>\t<key path, folded>\t<descriptor in hexadecimal>". Keys nobody gave a descriptor have
// none here. Every process of the machine sees a change at once (a lock file orders writers).
// A line that cannot be read is kept as it stands; its key refuses use (KeySecurityError, which
// names the file and the line) until the line is mended or the key's parent deleted.
#ifndef PLATFORM_WIN_KEY_SECURITY_STORE_H_
#define PLATFORM_WIN_KEY_SECURITY_STORE_H_

#include <string>
#include <vector>

#include "platform/machine/machine_root.h"
#include "platform/machine/reg_key.h"
#include "platform/win/types.h"

namespace win {

class KeySecurityError : public machine::MachineError {
 public:
  explicit KeySecurityError(const std::string& what) : machine::MachineError(what) {}
};

// Empty when the key has no descriptor of its own. Throws KeySecurityError when the key's line
// cannot be read.
std::vector<BYTE> KeySecurity(int root, const machine::KeyPath& path);
void SetKeySecurity(int root, const machine::KeyPath& path, const std::vector<BYTE>& descriptor);
// Drops the descriptors of a deleted key and of every key below it.
void ForgetKeySecurity(int root, const machine::KeyPath& path);

}  // namespace win

#endif  // PLATFORM_WIN_KEY_SECURITY_STORE_H_
