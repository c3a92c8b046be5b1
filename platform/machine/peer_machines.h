// The other machines of this host, read as a peer on the network sees them: their system hive
// files are only read, so a lookup never takes another machine's locks or writes beside its
// hives. What a process still running there has not folded into the file is not seen.
#ifndef PLATFORM_MACHINE_PEER_MACHINES_H_
#define PLATFORM_MACHINE_PEER_MACHINES_H_

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace machine {

class RegKey;
struct RegValue;

// The tree of the machine's system.reg (HKEY_LOCAL_MACHINE); null when it cannot be read.
std::unique_ptr<RegKey> ReadSystemHive(const std::filesystem::path& root);
// The computer name the machine's system hive holds (ANSI); empty when it holds none.
std::string ComputerNameOf(const std::filesystem::path& root);
// The root of the machine of this host, other than `own_root`, whose computer name is `name`
// (case ignored). Of several such machines (sets of machines made side by side, as tests make
// them) the one in the same folder as `own_root` is taken.
std::optional<std::filesystem::path> FindPeerRoot(const std::string& name,
                                                  const std::filesystem::path& own_root);
// The text of a string value as ANSI, up to its first NUL; nothing when it is no string or holds
// a character the code page lacks.
std::optional<std::string> AnsiTextOf(const RegValue& value);

}  // namespace machine

#endif  // PLATFORM_MACHINE_PEER_MACHINES_H_
