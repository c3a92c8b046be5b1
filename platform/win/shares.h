// The shares of this machine, as Windows keeps them in its registry (LanmanServer\Shares on NT,
// Network\LanMan on 9x), and the administrative shares of its drives ("C$") and Windows folder
// ("ADMIN$").
#ifndef PLATFORM_WIN_SHARES_H_
#define PLATFORM_WIN_SHARES_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/win/types.h"

namespace win {

// Whether `server` names this machine: its computer name, "localhost" or "127.0.0.1".
bool IsLocalServer(std::string_view server);

// The Windows path of the folder a share of this machine stands for; nothing when there is no
// such share.
std::optional<std::string> ShareFolderPath(std::string_view share);

}  // namespace win

#endif  // PLATFORM_WIN_SHARES_H_
