// Network drive connections to the shares of this machine (a server named by the computer name,
// "localhost" or "127.0.0.1"): a connected drive letter leads to the share's folder and is a
// remote drive; remembered connections are kept under HKCU\Network\<letter>. Programs also find
// these calls through GetProcAddress of "mpr.dll". The machine's network can be made unreachable:
// then every connection fails with ERROR_NETWORK_UNREACHABLE, and so does every UNC path and the
// root of a letter that no drive holds, as the redirector answers when it cannot reach the net.
#ifndef PLATFORM_WIN_WNET_H_
#define PLATFORM_WIN_WNET_H_

#include <string>

#include "platform/win/types.h"

namespace win {

struct NETRESOURCE {
  DWORD dwScope;
  DWORD dwType;
  DWORD dwDisplayType;
  DWORD dwUsage;
  char* lpLocalName;
  char* lpRemoteName;
  char* lpComment;
  char* lpProvider;
};
using NETRESOURCEA = NETRESOURCE;

inline constexpr DWORD RESOURCE_CONNECTED = 1;
inline constexpr DWORD RESOURCE_GLOBALNET = 2;
inline constexpr DWORD RESOURCE_REMEMBERED = 3;
inline constexpr DWORD RESOURCETYPE_ANY = 0;
inline constexpr DWORD RESOURCETYPE_DISK = 1;
inline constexpr DWORD RESOURCETYPE_PRINT = 2;
inline constexpr DWORD RESOURCEDISPLAYTYPE_SHARE = 3;
inline constexpr DWORD RESOURCEUSAGE_CONNECTABLE = 1;

inline constexpr DWORD CONNECT_UPDATE_PROFILE = 0x1;
inline constexpr DWORD CONNECT_INTERACTIVE = 0x8;
inline constexpr DWORD CONNECT_PROMPT = 0x10;
inline constexpr DWORD CONNECT_REDIRECT = 0x80;
inline constexpr DWORD CONNECT_LOCALDRIVE = 0x100;

inline constexpr DWORD WNNC_NET_LANMAN = 0x00020000;

// The name of the one network provider as the machine's system calls it: "Microsoft Windows
// Network" on Windows NT, "Microsoft Network" on the others.
std::string NetworkProviderName();

// Whether the machine's network can be reached; kept in the machine root, so every process of the
// machine sees a change at once. False when the state cannot be written.
bool IsNetworkReachable();
bool SetNetworkReachable(bool reachable);

// Errors: ERROR_BAD_DEV_TYPE for a resource that is no disk, ERROR_BAD_DEVICE for a local name
// that is no drive letter, ERROR_BAD_NET_NAME for a remote name that is no UNC share or an unknown
// share, ERROR_BAD_NETPATH for another server, ERROR_ALREADY_ASSIGNED for a drive letter in use.
// A null user name connects as the current user; passwords are not checked.
DWORD WNetAddConnection2(const NETRESOURCE* resource,
                         const char* password,
                         const char* user_name,
                         DWORD flags);
// As WNetAddConnection2; with CONNECT_REDIRECT and no local name the highest free letter is
// taken. `access_name` receives the local name, else the remote name (ERROR_MORE_DATA with
// *buffer_size set when it does not fit); `result` gets CONNECT_LOCALDRIVE for a taken letter.
DWORD WNetUseConnection(HWND owner,
                        const NETRESOURCE* resource,
                        const char* password,
                        const char* user_id,
                        DWORD flags,
                        char* access_name,
                        DWORD* buffer_size,
                        DWORD* result);
// `name`: "X:" or the remote name of a connection without drive letter. ERROR_NOT_CONNECTED when
// there is no such connection; CONNECT_UPDATE_PROFILE also forgets a remembered one.
DWORD WNetCancelConnection2(const char* name, DWORD flags, BOOL force);
// The remote name of drive "X:"; ERROR_CONNECTION_UNAVAIL (with the name) for a remembered
// connection that is not made, ERROR_NOT_CONNECTED for none.
DWORD WNetGetConnection(const char* local_name, char* remote_name, DWORD* length);
// The user of the connection of a local or remote name; of the current user for a null name.
DWORD WNetGetUser(const char* name, char* user_name, DWORD* length);
// A NETRESOURCE for the share a UNC path lies in, its texts behind it in `buffer`; `system`
// receives the part of the path after the share, or null.
DWORD WNetGetResourceInformation(const NETRESOURCE* resource,
                                 void* buffer,
                                 DWORD* buffer_size,
                                 char** system);

}  // namespace win

#endif  // PLATFORM_WIN_WNET_H_
